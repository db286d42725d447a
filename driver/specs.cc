#include "driver/specs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// A static spec: its name and the member of `spec_vars` that holds its text.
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

// Everything the named specs own. Texts are never freed: a specs file read
// by a spec function may replace a spec while that spec is being evaluated,
// so an old text must stay valid until the process ends.
struct named_spec_state {
  std::deque<spec_entry> entries;  // every entry made; a deque never moves them
  std::vector<spec_entry *> list;  // in list order
  host::string_store texts;        // names and texts made at run time
};
named_spec_state named;

// A file that %include's itself would never end.
constexpr int max_include_depth = 100;
int include_depth = 0;

// What is read of a specs file that reports no size of its own (a pipe, a
// device): more than this ends the run.
constexpr size_t max_unsized_specs_file = size_t(16) << 20;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_white_space(char c) { return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char *text_or_empty(const char *text) { return text ? text : ""; }

// The list of the static specs alone.
void build_static_list() {
  for (const static_spec_binding &binding : static_specs) {
    spec_entry &entry = named.entries.emplace_back();
    entry.spec_name = binding.name;
    entry.value_slot = &(spec_vars.*binding.variable);
    named.list.push_back(&entry);
  }
}

// A spec entry that holds its own text, put at the head of the list.
spec_entry &add_own_text_entry(std::string_view name) {
  spec_entry &entry = named.entries.emplace_back();
  entry.spec_name = named.texts.save(name);
  entry.default_text = "";
  entry.value_slot = &entry.default_text;
  named.list.insert(named.list.begin(), &entry);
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
  specs_file_reader(const char *filename, std::string_view text, bool main_file, bool user_file,
                    const kiln_options &options)
      : filename_(filename),
        text_(text),
        main_file_(main_file),
        user_file_(user_file),
        options_(options) {}

  void read() {
    for (;;) {
      pos_ = skip_whitespace(text_, pos_);
      if (pos_ >= text_.size())
        break;
      if (text_[pos_] == '%' && !main_file_)
        directive();
      else
        definition();
    }
    if (!spec_vars.link_command_spec)
      fatal_error("spec file has no spec for linking");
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
  void directive() {
    size_t start = pos_;
    size_t line_end = std::min(text_.find('\n', start), text_.size());
    pos_ = line_end < text_.size() ? line_end + 1 : line_end;
    if (line_starts_with(start, line_end, "%include"))
      include(start + std::strlen("%include") + 1, line_end, false);
    else if (line_starts_with(start, line_end, "%include_noerr"))
      include(start + std::strlen("%include_noerr") + 1, line_end, true);
    else if (line_starts_with(start, line_end, "%rename"))
      rename(start + std::strlen("%rename") + 1, line_end);
    else
      fatal_error("specs unknown %% command after %ld characters", long(start));
  }

  // "<NAME>" after blanks, the '>' ending the line.
  void include(size_t pos, size_t line_end, bool missing_is_fine) {
    pos = skip_blanks(pos);
    if (at(pos) != '<' || at(line_end - 1) != '>')
      fatal_error("specs %%include syntax malformed after %ld characters", long(pos + 2));
    std::string name(text_.substr(pos + 1, line_end - 1 - (pos + 1)));
    std::optional<std::string> found = find_a_file(startfile_prefixes, name, R_OK, true);
    if (found)
      read_specs(found->c_str(), false, user_file_, options_);
    else if (!missing_is_fine)
      read_specs(name.c_str(), false, user_file_, options_);
    else if (options_.opt_v)
      fnotice(stderr, "could not find specs file %s\n", name.c_str());
  }

  // "OLD NEW" after blanks, NEW ending the line.
  void rename(size_t pos, size_t line_end) {
    const char *malformed = "specs %%rename syntax malformed after %ld characters";
    size_t old_start = skip_blanks(pos);
    if (!is_letter(at(old_start)))
      fatal_error(malformed, long(old_start));
    size_t old_end = word_end(old_start);
    if (!is_blank(at(old_end)))
      fatal_error(malformed, long(old_end));
    size_t new_start = skip_blanks(old_end + 1);
    if (!is_letter(at(new_start)))
      fatal_error(malformed, long(new_start));
    size_t new_end = word_end(new_start);
    if (new_end != line_end)
      fatal_error(malformed, long(new_end));

    std::string old_name(text_.substr(old_start, old_end - old_start));
    std::string new_name(text_.substr(new_start, new_end - new_start));
    spec_entry *old_spec = find_spec(old_name);
    if (!old_spec)
      fatal_error("specs %s spec was not found to be renamed", old_name.c_str());
    if (old_name == new_name)
      return;
    if (find_spec(new_name))
      fatal_error("%s: attempt to rename spec %qs to already defined spec %qs", filename_,
                  old_name.c_str(), new_name.c_str());
    if (options_.opt_v)
      fnotice(stderr, "rename spec %s to %s\n", old_name.c_str(), new_name.c_str());
    set_spec(new_name, text_or_empty(old_spec->text()), user_file_);
    *old_spec->value_slot = "";
  }

  // "NAME:" and the text up to the next blank line.
  void definition() {
    const char *malformed = "specs file malformed after %ld characters";
    size_t name_start = pos_;
    size_t colon = name_start;
    while (colon < text_.size() && text_[colon] != ':' && text_[colon] != '\n')
      ++colon;
    if (at(colon) != ':')
      fatal_error(malformed, long(colon));
    size_t name_end = colon;
    while (name_end > name_start && is_blank(text_[name_end - 1]))
      --name_end;

    size_t spec_start = skip_whitespace(text_, colon + 1);
    if (spec_start + 1 >= text_.size())
      fatal_error(malformed, long(spec_start));
    size_t spec_end = spec_start;
    while (spec_end < text_.size() && !ends_spec(spec_end))
      ++spec_end;
    pos_ = spec_end;

    apply(text_.substr(name_start, name_end - name_start),
          strip_continuations_and_comments(text_.substr(spec_start, spec_end - spec_start)));
  }

  void apply(std::string_view name, const std::string &spec) {
    if (name == "*link_command") {
      spec_vars.link_command_spec = named.texts.save(spec);
    } else if (name.starts_with('*')) {
      set_spec(name.substr(1), spec, user_file_);
    } else {
      // A row added by a file comes after every built-in row, so it wins.
      compilers.push_back({named.texts.save(name), named.texts.save(spec), nullptr, 0, 0});
      if (name.empty())
        spec_vars.link_command_spec = compilers.back().spec_text;
    }
  }

  const char *filename_;
  std::string_view text_;
  bool main_file_;
  bool user_file_;
  const kiln_options &options_;
  size_t pos_ = 0;
};

}  // namespace

const std::vector<spec_entry *> &named_specs() { return named.list; }

spec_entry *find_spec(std::string_view name) {
  for (spec_entry *entry : named.list)
    if (entry->spec_name == name)
      return entry;
  return nullptr;
}

const char *lookup_spec_text(std::string_view name) {
  const spec_entry *entry = find_spec(name);
  return entry ? text_or_empty(entry->text()) : nullptr;
}

void init_spec(const kiln_options &options) {
  if (!named.list.empty())
    return;
  if (options.opt_v)
    fnotice(stderr, "Using built-in specs.\n");
  build_static_list();
  for (const extra_spec &extra : extra_specs_1) {
    spec_entry &entry = named.entries.emplace_back();
    entry.spec_name = extra.name;
    entry.default_text = extra.text;
    entry.value_slot = &entry.default_text;
    named.list.push_back(&entry);
  }
  spec_vars.link_spec = named.texts.concat({"%{!static:--eh-frame-hdr} ", spec_vars.link_spec});
}

void set_spec(std::string_view name, std::string_view text, bool user_file) {
  if (named.list.empty())
    build_static_list();
  spec_entry *entry = find_spec(name);
  if (!entry)
    entry = &add_own_text_entry(name);
  if (text.size() >= 2 && text[0] == '+' && is_white_space(text[1]))
    *entry->value_slot = named.texts.concat({text_or_empty(entry->text()), text.substr(1)});
  else
    *entry->value_slot = named.texts.save(text);
  entry->from_user_file = user_file;
}

std::string load_specs(const char *filename, const kiln_options &options) {
  if (options.opt_v)
    fnotice(stderr, "Reading specs from %s\n", filename);
  int fd = open(filename, O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0)
    pfatal_with_name(filename);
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
      pfatal_with_name(filename);
    if (n == 0)
      break;
    raw.append(buffer, size_t(n));
    if (std::memchr(buffer, '\0', size_t(n)))
      break;
    if (raw.size() > limit)
      fatal_error("%s: specs file longer than %lu bytes", filename,
                  static_cast<unsigned long>(limit));
  }
  close(fd);
  return normalise_line_ends(raw);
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

void read_specs(const char *filename, bool main_file, bool user_file, const kiln_options &options) {
  if (include_depth == max_include_depth)
    fatal_error("%s: specs files included more than %d levels deep", filename, max_include_depth);
  // Counted down on every way out, a fatal error thrown in a fuzz run too.
  struct include_level {
    include_level() { ++include_depth; }
    ~include_level() { --include_depth; }
  } level;
  const std::string text = load_specs(filename, options);
  specs_file_reader(filename, text, main_file, user_file, options).read();
}

void dump_specs(FILE *stream, const kiln_options &options) {
  init_spec(options);
  for (const spec_entry *entry : named.list)
    std::fprintf(stream, "*%.*s:\n%s\n\n", int(entry->spec_name.size()), entry->spec_name.data(),
                 text_or_empty(entry->text()));
  if (spec_vars.link_command_spec)
    std::fprintf(stream, "*link_command:\n%s\n\n", spec_vars.link_command_spec);
}

void clear_specs() {
  named = named_spec_state{};
  spec_vars = builtin_static_specs;
}
