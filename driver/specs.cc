#include "driver/specs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>

#include "diagnostics/diagnostic.h"
#include "driver/builtin-specs.h"
#include "driver/compilers.h"
#include "driver/prefixes.h"
#include "driver/reporting.h"
#include "host/string-store.h"
#include "options/opts.h"

namespace {

// A static spec: its name and the member of `vars` that holds its text.
struct static_spec_binding {
  const char *name;
  const char *static_spec_values::*variable;
};

constexpr static_spec_binding static_specs[] = {
    {"asm", &static_spec_values::asm_spec},
    {"asm_debug", &static_spec_values::asm_debug},
    {"asm_final", &static_spec_values::asm_final_spec},
    {"asm_options", &static_spec_values::asm_options},
    {"invoke_as", &static_spec_values::invoke_as},
    {"cpp", &static_spec_values::cpp_spec},
    {"cpp_options", &static_spec_values::cpp_options},
    {"cpp_debug_options", &static_spec_values::cpp_debug_options},
    {"cpp_unique_options", &static_spec_values::cpp_unique_options},
    {"trad_capable_cpp", &static_spec_values::trad_capable_cpp},
    {"compc", &static_spec_values::compc_spec},
    {"compc_options", &static_spec_values::compc_options},
    {"compcxx", &static_spec_values::compcxx_spec},
    {"link_kiln_c_sequence", &static_spec_values::link_kiln_c_sequence_spec},
    {"link_ssp", &static_spec_values::link_ssp_spec},
    {"endfile", &static_spec_values::endfile_spec},
    {"link", &static_spec_values::link_spec},
    {"lib", &static_spec_values::lib_spec},
    {"mfwrap", &static_spec_values::mfwrap_spec},
    {"mflib", &static_spec_values::mflib_spec},
    {"link_qomp", &static_spec_values::link_qomp_spec},
    {"libkiln", &static_spec_values::libkiln_spec},
    {"startfile", &static_spec_values::startfile_spec},
    {"cross_compile", &static_spec_values::cross_compile},
    {"version", &static_spec_values::compiler_version},
    {"multilib", &static_spec_values::multilib_select},
    {"multilib_defaults", &static_spec_values::multilib_defaults},
    {"multilib_extra", &static_spec_values::multilib_extra},
    {"multilib_matches", &static_spec_values::multilib_matches},
    {"multilib_exclusions", &static_spec_values::multilib_exclusions},
    {"multilib_options", &static_spec_values::multilib_options},
    {"multilib_reuse", &static_spec_values::multilib_reuse},
    {"linker", &static_spec_values::linker_name_spec},
    {"linker_plugin_file", &static_spec_values::linker_plugin_file_spec},
    {"lto_wrapper", &static_spec_values::lto_wrapper_spec},
    {"lto_kiln", &static_spec_values::lto_kiln_spec},
    {"link_libkiln", &static_spec_values::link_libkiln_spec},
    {"md_exec_prefix", &static_spec_values::md_exec_prefix},
    {"md_startfile_prefix", &static_spec_values::md_startfile_prefix},
    {"md_startfile_prefix_1", &static_spec_values::md_startfile_prefix_1},
    {"startfile_prefix_spec", &static_spec_values::startfile_prefix_spec},
    {"sysroot_spec", &static_spec_values::sysroot_spec},
    {"sysroot_suffix_spec", &static_spec_values::sysroot_suffix_spec},
    {"sysroot_hdrs_suffix_spec", &static_spec_values::sysroot_hdrs_suffix_spec},
    {"self_spec", &static_spec_values::self_spec},
};
static_assert(std::size(static_specs) == 45);

// A file that %include's itself would never end.
constexpr int max_include_depth = 100;

// What is read of a specs file that reports no size of its own (a pipe, a
// device): more than this ends the run.
constexpr size_t max_unsized_specs_file = size_t(16) << 20;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_white_space(char c) { return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char *text_or_empty(const char *text) { return text ? text : ""; }

// `text` in the notation of the diagnostic functions: every '%' doubled.
std::string in_notation(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '%')
      out += '%';
    out += c;
  }
  return out;
}

// `text` as a quoted part of a message.
std::string quoted(std::string_view text) { return "%<" + in_notation(text) + "%>"; }

specs_error error_after(const char *what, size_t offset) {
  return {std::string(what) + " after " + std::to_string(offset) + " characters"};
}

// A file that cannot be read: `errno` says why.
specs_error unreadable(const char *filename) { return {filename, errno}; }

// The list of the static specs alone.
void build_static_list(spec_set &specs) {
  for (const static_spec_binding &binding : static_specs) {
    spec_entry &entry = specs.entries.emplace_back();
    entry.spec_name = binding.name;
    entry.value_slot = &(specs.vars.*binding.variable);
    specs.list.push_back(&entry);
  }
}

// A spec entry that holds its own text, put at the head of the list.
spec_entry &add_own_text_entry(spec_set &specs, std::string_view name) {
  spec_entry &entry = specs.entries.emplace_back();
  entry.spec_name = specs.texts.save(name);
  entry.default_text = "";
  entry.value_slot = &entry.default_text;
  specs.list.insert(specs.list.begin(), &entry);
  return entry;
}

// `raw` up to its first NUL byte, with every carriage return next to a
// newline dropped and every other one made a newline.
std::string normalise_line_ends(std::string_view raw) {
  raw = raw.substr(0, raw.find('\0'));
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\r') {
      text += raw[i];
      continue;
    }
    bool after_newline = i > 0 && raw[i - 1] == '\n';
    bool before_newline = i + 1 < raw.size() && raw[i + 1] == '\n';
    if (!after_newline && !before_newline)
      text += '\n';
  }
  return text;
}

// A spec text as it is defined: every backslash-newline pair removed, and
// every '#' with the rest of its line (not the newline).
std::string strip_continuations_and_comments(std::string_view spec) {
  std::string out;
  for (size_t i = 0; i < spec.size();) {
    if (spec[i] == '\\' && i + 1 < spec.size() && spec[i + 1] == '\n')
      i += 2;
    else if (spec[i] == '#')
      while (i < spec.size() && spec[i] != '\n')
        ++i;
    else
      out += spec[i++];
  }
  return out;
}

// One specs file being read. Offsets in messages count characters from the
// start of its normalised text.
class specs_file_reader {
 public:
  specs_file_reader(const specs_reading &into, const char *filename, std::string_view text,
                    bool main_file, bool user_file)
      : into_(into),
        specs_(into.specs),
        filename_(filename),
        text_(text),
        main_file_(main_file),
        user_file_(user_file) {}

  std::optional<specs_error> read() {
    for (;;) {
      pos_ = skip_whitespace(text_, pos_);
      if (pos_ >= text_.size())
        break;
      std::optional<specs_error> error =
          text_[pos_] == '%' && !main_file_ ? directive() : definition();
      if (error)
        return error;
    }
    if (!specs_.vars.link_command_spec)
      return specs_error{"spec file has no spec for linking"};
    return std::nullopt;
  }

 private:
  char at(size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }

  // Whether the line at `start` begins with `word` and a blank.
  bool line_starts_with(size_t start, size_t line_end, std::string_view word) const {
    return text_.substr(start, line_end - start).starts_with(word) &&
           is_blank(at(start + word.size()));
  }

  // A newline followed by another newline or by the end of the text.
  bool ends_spec(size_t pos) const {
    return text_[pos] == '\n' && (pos + 1 == text_.size() || text_[pos + 1] == '\n');
  }

  size_t skip_blanks(size_t pos) const {
    while (is_blank(at(pos)))
      ++pos;
    return pos;
  }

  // The end of the run of non-white-space characters at `pos`.
  size_t word_end(size_t pos) const {
    while (pos < text_.size() && !is_white_space(text_[pos]))
      ++pos;
    return pos;
  }

  // A line that begins with '%'; the item after it starts on the next line.
  std::optional<specs_error> directive() {
    size_t start = pos_;
    size_t line_end = std::min(text_.find('\n', start), text_.size());
    pos_ = line_end < text_.size() ? line_end + 1 : line_end;
    if (line_starts_with(start, line_end, "%include"))
      return include(start + std::strlen("%include") + 1, line_end, false);
    if (line_starts_with(start, line_end, "%include_noerr"))
      return include(start + std::strlen("%include_noerr") + 1, line_end, true);
    if (line_starts_with(start, line_end, "%rename"))
      return rename(start + std::strlen("%rename") + 1, line_end);
    return error_after("specs unknown %% command", start);
  }

  // "<NAME>" after blanks, the '>' ending the line.
  std::optional<specs_error> include(size_t pos, size_t line_end, bool missing_is_fine) {
    pos = skip_blanks(pos);
    if (at(pos) != '<' || at(line_end - 1) != '>')
      return error_after("specs %%include syntax malformed", pos + 2);
    std::string name(text_.substr(pos + 1, line_end - 1 - (pos + 1)));
    std::optional<std::string> found =
        find_a_file(into_.paths.startfile_prefixes, into_.multilib, name, R_OK, true);
    if (found)
      return read_specs(into_, found->c_str(), false, user_file_);
    if (!missing_is_fine)
      return read_specs(into_, name.c_str(), false, user_file_);
    if (into_.options.opt_v)
      fnotice(stderr, "could not find specs file %s\n", name.c_str());
    return std::nullopt;
  }

  // "OLD NEW" after blanks, NEW ending the line.
  std::optional<specs_error> rename(size_t pos, size_t line_end) {
    const char *malformed = "specs %%rename syntax malformed";
    size_t old_start = skip_blanks(pos);
    if (!is_letter(at(old_start)))
      return error_after(malformed, old_start);
    size_t old_end = word_end(old_start);
    if (!is_blank(at(old_end)))
      return error_after(malformed, old_end);
    size_t new_start = skip_blanks(old_end + 1);
    if (!is_letter(at(new_start)))
      return error_after(malformed, new_start);
    size_t new_end = word_end(new_start);
    if (new_end != line_end)
      return error_after(malformed, new_end);

    std::string old_name(text_.substr(old_start, old_end - old_start));
    std::string new_name(text_.substr(new_start, new_end - new_start));
    spec_entry *old_spec = find_spec(specs_, old_name);
    if (!old_spec)
      return specs_error{"specs " + in_notation(old_name) + " spec was not found to be renamed"};
    if (old_name == new_name)
      return std::nullopt;
    if (find_spec(specs_, new_name))
      return specs_error{in_notation(filename_) + ": attempt to rename spec " + quoted(old_name) +
                         " to already defined spec " + quoted(new_name)};
    if (into_.options.opt_v)
      fnotice(stderr, "rename spec %s to %s\n", old_name.c_str(), new_name.c_str());
    set_spec(specs_, new_name, text_or_empty(old_spec->text()), user_file_);
    *old_spec->value_slot = "";
    return std::nullopt;
  }

  // "NAME:" and the text up to the next blank line.
  std::optional<specs_error> definition() {
    const char *malformed = "specs file malformed";
    size_t name_start = pos_;
    size_t colon = name_start;
    while (colon < text_.size() && text_[colon] != ':' && text_[colon] != '\n')
      ++colon;
    if (at(colon) != ':')
      return error_after(malformed, colon);
    size_t name_end = colon;
    while (name_end > name_start && is_blank(text_[name_end - 1]))
      --name_end;

    size_t spec_start = skip_whitespace(text_, colon + 1);
    if (spec_start + 1 >= text_.size())
      return error_after(malformed, spec_start);
    size_t spec_end = spec_start;
    while (spec_end < text_.size() && !ends_spec(spec_end))
      ++spec_end;
    pos_ = spec_end;

    apply(text_.substr(name_start, name_end - name_start),
          strip_continuations_and_comments(text_.substr(spec_start, spec_end - spec_start)));
    return std::nullopt;
  }

  void apply(std::string_view name, const std::string &spec) {
    if (name == "*link_command") {
      specs_.vars.link_command_spec = specs_.texts.save(spec);
    } else if (name.starts_with('*')) {
      set_spec(specs_, name.substr(1), spec, user_file_);
    } else {
      // A row added by a file comes after every built-in row, so it wins.
      into_.compilers.rows.push_back(
          {specs_.texts.save(name), specs_.texts.save(spec), nullptr, 0, 0});
      if (name.empty())
        specs_.vars.link_command_spec = into_.compilers.rows.back().spec_text;
    }
  }

  const specs_reading into_;
  spec_set &specs_;  // into_.specs
  const char *filename_;
  std::string_view text_;
  bool main_file_;
  bool user_file_;
  size_t pos_ = 0;
};

}  // namespace

spec_set::spec_set() : vars(builtin_static_specs) {}

const std::vector<spec_entry *> &named_specs(const spec_set &specs) { return specs.list; }

spec_entry *find_spec(const spec_set &specs, std::string_view name) {
  for (spec_entry *entry : specs.list)
    if (entry->spec_name == name)
      return entry;
  return nullptr;
}

const char *lookup_spec_text(const spec_set &specs, std::string_view name) {
  const spec_entry *entry = find_spec(specs, name);
  return entry ? text_or_empty(entry->text()) : nullptr;
}

void init_spec(spec_set &specs, const kiln_options &options) {
  if (!specs.list.empty())
    return;
  if (options.opt_v)
    fnotice(stderr, "Using built-in specs.\n");
  build_static_list(specs);
  for (const extra_spec &extra : extra_specs_1) {
    spec_entry &entry = specs.entries.emplace_back();
    entry.spec_name = extra.name;
    entry.default_text = extra.text;
    entry.value_slot = &entry.default_text;
    specs.list.push_back(&entry);
  }
  specs.vars.link_spec = specs.texts.concat({"%{!static:--eh-frame-hdr} ", specs.vars.link_spec});
}

void set_spec(spec_set &specs, std::string_view name, std::string_view text, bool user_file) {
  if (specs.list.empty())
    build_static_list(specs);
  spec_entry *entry = find_spec(specs, name);
  if (!entry)
    entry = &add_own_text_entry(specs, name);
  if (text.size() >= 2 && text[0] == '+' && is_white_space(text[1]))
    *entry->value_slot = specs.texts.concat({text_or_empty(entry->text()), text.substr(1)});
  else
    *entry->value_slot = specs.texts.save(text);
  entry->from_user_file = user_file;
}

std::optional<specs_error> load_specs(const char *filename, std::string &text,
                                      const kiln_options &options) {
  if (options.opt_v)
    fnotice(stderr, "Reading specs from %s\n", filename);
  int fd = open(filename, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return unreadable(filename);
  // Closed on every way out, after an error has taken its errno.
  struct descriptor {
    int fd;
    ~descriptor() { close(fd); }
  } file{fd};
  struct stat status;
  if (fstat(fd, &status) != 0)
    return unreadable(filename);
  // A file is read up to the size it reports (less is fine; a directory
  // fails at the first read), anything else up to a fixed bound. The text
  // ends at its first NUL byte, so reading stops there too.
  bool sized = S_ISREG(status.st_mode);
  size_t limit = sized ? size_t(status.st_size) : max_unsized_specs_file;
  std::string raw;
  char buffer[8192];
  for (;;) {
    size_t wanted = std::min(sizeof buffer, limit - raw.size() + (sized ? 0 : 1));
    if (wanted == 0)
      break;
    ssize_t n = read(fd, buffer, wanted);
    if (n < 0)
      return unreadable(filename);
    if (n == 0)
      break;
    raw.append(buffer, size_t(n));
    if (std::memchr(buffer, '\0', size_t(n)))
      break;
    if (raw.size() > limit)
      return specs_error{in_notation(filename) + ": specs file longer than " +
                         std::to_string(limit) + " bytes"};
  }
  text = normalise_line_ends(raw);
  return std::nullopt;
}

size_t skip_whitespace(std::string_view text, size_t pos) {
  for (;;) {
    // A wholly blank line ends a spec, so it is not skipped.
    if (text.substr(pos, 3) == "\n\n\n")
      return pos + 1;
    if (pos >= text.size())
      return pos;
    char c = text[pos];
    if (c == '\n' || is_blank(c)) {
      ++pos;
    } else if (c == '#') {
      size_t newline = text.find('\n', pos);
      pos = newline == std::string_view::npos ? text.size() : newline + 1;
    } else {
      return pos;
    }
  }
}

std::optional<specs_error> read_specs(const specs_reading &into, const char *filename,
                                      bool main_file, bool user_file) {
  spec_set &specs = into.specs;
  if (specs.include_depth == max_include_depth)
    return specs_error{in_notation(filename) + ": specs files included more than " +
                       std::to_string(max_include_depth) + " levels deep"};
  // Counted down on every way out.
  struct include_level {
    explicit include_level(int &depth) : depth_(depth) { ++depth_; }
    ~include_level() { --depth_; }
    int &depth_;
  } level(specs.include_depth);
  std::string text;
  if (std::optional<specs_error> error = load_specs(filename, text, into.options))
    return error;
  return specs_file_reader(into, filename, text, main_file, user_file).read();
}

void fatal_specs_error(const specs_error &error) {
  if (error.file_errno) {
    errno = error.file_errno;
    pfatal_with_name(error.message.c_str());
  }
  // The message is written in the formatter's notation.
  fatal_error(error.message.c_str());
}

void dump_specs(spec_set &specs, FILE *stream, const kiln_options &options) {
  init_spec(specs, options);
  for (const spec_entry *entry : specs.list)
    std::fprintf(stream, "*%.*s:\n%s\n\n", int(entry->spec_name.size()), entry->spec_name.data(),
                 text_or_empty(entry->text()));
  if (specs.vars.link_command_spec)
    std::fprintf(stream, "*link_command:\n%s\n\n", specs.vars.link_command_spec);
}
