#include "driver/multilib.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/builtin-specs.h"
#include "driver/command-line.h"
#include "driver/spec-values.h"
#include "host/filename.h"
#include "options/opts-decode.h"

namespace {

const char *join(const std::vector<const char *> &rows, const char *separator) {
  std::string text;
  for (const char *row : rows) {
    if (!text.empty())
      text += separator;
    text += row;
  }
  return opts_obstack.save(text);
}

bool contains(const std::vector<std::string> &table, std::string_view text) {
  return std::find(table.begin(), table.end(), text) != table.end();
}

// The pieces of `text` between `separators`, empty pieces left out.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find_first_of(separators, at), text.size());
    if (end > at)
      pieces.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return pieces;
}

// Reads the entries of one description text in order. A reading function
// returns nothing for a malformed entry; the caller reports it with the
// message that names its own text.
class description_reader {
 public:
  explicit description_reader(std::string_view text) : text_(text) {}

  // Skips the newlines between entries; false at the end of the text.
  bool next_entry() {
    while (at_ < text_.size() && text_[at_] == '\n')
      ++at_;
    return at_ < text_.size();
  }

  // A path, ended by one space.
  std::optional<std::string_view> read_path() {
    size_t space = text_.find(' ', at_);
    if (space == std::string_view::npos)
      return std::nullopt;
    std::string_view path = text_.substr(at_, space - at_);
    at_ = space + 1;
    return path;
  }

  // Arguments separated by single spaces and ended by ";".
  std::optional<std::vector<std::string_view>> read_arguments() {
    std::vector<std::string_view> arguments;
    while (at_ < text_.size() && text_[at_] != ';') {
      size_t end = text_.find_first_of(" ;", at_);
      if (end == std::string_view::npos)
        return std::nullopt;
      arguments.push_back(text_.substr(at_, end - at_));
      at_ = end;
      if (text_[at_] == ' ')
        ++at_;
    }
    if (at_ == text_.size())
      return std::nullopt;
    ++at_;
    return arguments;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// One entry of the select or reuse text.
struct select_entry {
  std::string_view path;  // DIR[:OSDIR[:ARCHDIR]]
  std::vector<std::string_view> arguments;
};

std::optional<select_entry> read_select_entry(description_reader &reader) {
  std::optional<std::string_view> path = reader.read_path();
  if (!path)
    return std::nullopt;
  std::optional<std::vector<std::string_view>> arguments = reader.read_arguments();
  if (!arguments)
    return std::nullopt;
  return select_entry{*path, std::move(*arguments)};
}

bool is_negated(std::string_view argument) { return argument.starts_with('!'); }

std::string_view option_name(std::string_view argument) {
  return is_negated(argument) ? argument.substr(1) : argument;
}

// An argument holds when its option is in use, or, with "!", when it is not.
bool argument_holds(multilib_state &multilib, const static_spec_values &specs,
                    const command_line_state &line, std::string_view argument) {
  return used_arg(multilib, specs, line, option_name(argument)) != is_negated(argument);
}

const std::vector<std::string> &default_multilib_options(multilib_state &multilib,
                                                         const static_spec_values &specs) {
  if (!multilib.default_options) {
    std::vector<std::string> defaults;
    for (std::string_view name : split(specs.multilib_defaults, " \t"))
      defaults.emplace_back(name);
    multilib.default_options = std::move(defaults);
  }
  return *multilib.default_options;
}

// A multilib_matches pair: a switch (without "-") and the option it implies.
struct match_pair {
  std::string_view switch_text;
  std::string_view replacement;
};

std::vector<match_pair> read_matches(const static_spec_values &specs) {
  const char *text = specs.multilib_matches;
  std::string_view rest = text;
  std::vector<match_pair> pairs;
  while (!rest.empty()) {
    size_t space = rest.find(' ');
    if (space == std::string_view::npos)
      fatal_error("multilib spec %qs is invalid", text);
    std::string_view after = rest.substr(space + 1);
    std::string_view replacement = after.substr(0, after.find(';'));
    if (replacement.find(' ') != std::string_view::npos)
      fatal_error("multilib spec %qs is invalid", text);
    pairs.push_back({rest.substr(0, space), replacement});
    rest = after.substr(std::min(replacement.size() + 1, after.size()));
  }
  return pairs;
}

// The names of the first multilib_options group that lists `option`, or
// nothing when no group does.
std::optional<std::vector<std::string_view>> group_of(const static_spec_values &specs,
                                                      std::string_view option) {
  for (std::string_view group : split(specs.multilib_options, " ")) {
    std::vector<std::string_view> names = split(group, "/");
    if (std::find(names.begin(), names.end(), option) != names.end())
      return names;
  }
  return std::nullopt;
}

// The options implied by the live switches, then every default that its
// group lists and that no option of the group already in the table
// overrides.
std::vector<std::string> find_options_in_use(multilib_state &multilib,
                                             const static_spec_values &specs,
                                             const command_line_state &line) {
  std::vector<std::string> in_use;
  std::vector<match_pair> pairs = read_matches(specs);
  for (const switch_record &s : line.switches) {
    if (s.live_state & SWITCH_STATE_IGNORED)
      continue;
    auto pair = std::find_if(pairs.begin(), pairs.end(),
                             [&](const match_pair &p) { return s.name == p.switch_text; });
    if (pair != pairs.end())
      in_use.emplace_back(pair->replacement);
  }
  for (const std::string &option : default_multilib_options(multilib, specs)) {
    std::optional<std::vector<std::string_view>> group = group_of(specs, option);
    if (group && std::none_of(group->begin(), group->end(),
                              [&](std::string_view name) { return contains(in_use, name); }))
      in_use.push_back(option);
  }
  return in_use;
}

bool some_exclusion_holds(multilib_state &multilib, const static_spec_values &specs,
                          const command_line_state &line) {
  const char *text = specs.multilib_exclusions;
  description_reader reader(text);
  while (reader.next_entry()) {
    std::optional<std::vector<std::string_view>> arguments = reader.read_arguments();
    if (!arguments)
      fatal_error("multilib exclusions %qs is invalid", text);
    if (std::all_of(arguments->begin(), arguments->end(), [&](std::string_view argument) {
          return argument_holds(multilib, specs, line, argument);
        }))
      return true;
  }
  return false;
}

// Takes the OS and multiarch directories from a path that names them;
// returns whether it did.
bool take_os_directories(multilib_selection &chosen, std::string_view path) {
  size_t colon = path.find(':');
  if (colon == std::string_view::npos)
    return false;
  std::string_view rest = path.substr(colon + 1);
  size_t second = rest.find(':');
  std::string_view os_dir = rest.substr(0, second);
  chosen.multilib_os_dir = os_dir.empty() ? "." : std::string(os_dir);
  if (second != std::string_view::npos)
    chosen.multiarch_dir = std::string(rest.substr(second + 1));
  return true;
}

// The first entry whose arguments hold, defaults counting as holding, gives
// the compiler directory; the first whose arguments all really hold and
// whose path names an OS directory gives that and ends the search.
void select_entries(multilib_state &multilib, const static_spec_values &specs,
                    const command_line_state &line) {
  std::string text = std::string(specs.multilib_select) + specs.multilib_reuse;
  description_reader reader(text);
  bool accepted = false;
  while (reader.next_entry()) {
    std::optional<select_entry> entry = read_select_entry(reader);
    if (!entry)
      fatal_error("multilib select %qs %qs is invalid", specs.multilib_select,
                  specs.multilib_reuse);
    bool ok = true, all_hold = true;
    for (size_t i = 0; ok && i < entry->arguments.size(); ++i) {
      std::string_view argument = entry->arguments[i];
      bool held = argument_holds(multilib, specs, line, argument);
      all_hold = all_hold && held;
      ok = held || default_arg(multilib, specs, option_name(argument));
    }
    if (ok && !accepted) {
      accepted = true;
      if (entry->path != ".")
        multilib.selection.multilib_dir = std::string(entry->path.substr(0, entry->path.find(':')));
    }
    if (all_hold && take_os_directories(multilib.selection, entry->path))
      return;
  }
}

// An entry that some exclusion matches: each of the exclusion's arguments,
// "!" included, is one of the entry's or a default.
bool excluded_from_listing(multilib_state &multilib, const static_spec_values &specs,
                           const select_entry &entry) {
  const char *text = specs.multilib_exclusions;
  description_reader reader(text);
  while (reader.next_entry()) {
    std::optional<std::vector<std::string_view>> arguments = reader.read_arguments();
    if (!arguments)
      fatal_error("multilib exclusion %qs is invalid", text);
    const std::vector<std::string_view> &own = entry.arguments;
    if (std::all_of(arguments->begin(), arguments->end(), [&](std::string_view argument) {
          return std::find(own.begin(), own.end(), argument) != own.end() ||
                 default_arg(multilib, specs, argument);
        }))
      return true;
  }
  return false;
}

bool same_path(std::string_view a, std::string_view b) {
  return a.size() == b.size() && host::filename_ncmp(a.data(), b.data(), a.size()) == 0;
}

// Whether -print-multi-lib lists `entry`. `previous_path` is the path of the
// last entry that was neither an OS-directory entry nor excluded.
bool is_listed(multilib_state &multilib, const static_spec_values &specs, const select_entry &entry,
               std::optional<std::string_view> &previous_path) {
  // ".:OSDIR" entries only name OS directories; ".::ARCHDIR" ones are kept.
  if (entry.path.starts_with(".:") && !entry.path.starts_with(".::"))
    return false;
  if (excluded_from_listing(multilib, specs, entry))
    return false;
  bool duplicate = previous_path && same_path(*previous_path, entry.path);
  previous_path = entry.path;
  if (duplicate)
    return false;
  // A variant that needs a default is listed already without it.
  return std::none_of(entry.arguments.begin(), entry.arguments.end(), [&](std::string_view a) {
    return !is_negated(a) && default_arg(multilib, specs, a);
  });
}

void print_listing_line(const static_spec_values &specs, FILE *stream, const select_entry &entry) {
  std::string line(entry.path.substr(0, entry.path.find(':')));
  line += ';';
  for (std::string_view argument : entry.arguments)
    if (!is_negated(argument))
      (line += '@') += argument;
  for (std::string_view name : split(specs.multilib_extra, " "))
    (line += '@') += name;
  line += '\n';
  std::fputs(line.c_str(), stream);
}

}  // namespace

void assemble_multilib_specs(static_spec_values &specs) {
  specs.multilib_select = join(multilib_raw, "");
  specs.multilib_matches = join(multilib_matches_raw, "");
  specs.multilib_exclusions = join(multilib_exclusions_raw, "");
  specs.multilib_reuse = join(multilib_reuse_raw, "");
  specs.multilib_defaults = join(multilib_defaults_raw, " ");
}

bool used_arg(multilib_state &multilib, const static_spec_values &specs,
              const command_line_state &line, std::string_view option) {
  if (!multilib.options_in_use)
    multilib.options_in_use = find_options_in_use(multilib, specs, line);
  return contains(*multilib.options_in_use, option);
}

bool default_arg(multilib_state &multilib, const static_spec_values &specs,
                 std::string_view option) {
  return contains(default_multilib_options(multilib, specs), option);
}

void set_multilib_dir(multilib_state &multilib, const static_spec_values &specs,
                      const command_line_state &line) {
  if (some_exclusion_holds(multilib, specs, line))
    return;
  select_entries(multilib, specs, line);
  multilib_selection &chosen = multilib.selection;
  if (!chosen.multilib_dir && chosen.multilib_os_dir == ".")
    chosen.multilib_os_dir.reset();
  else if (chosen.multilib_dir && !chosen.multilib_os_dir)
    chosen.multilib_os_dir = chosen.multilib_dir;
}

void print_multilib_info(multilib_state &multilib, const static_spec_values &specs, FILE *stream) {
  const char *text = specs.multilib_select;
  description_reader reader(text);
  std::optional<std::string_view> previous_path;
  while (reader.next_entry()) {
    std::optional<select_entry> entry = read_select_entry(reader);
    if (!entry)
      fatal_error("multilib select %qs is invalid", text);
    if (is_listed(multilib, specs, *entry, previous_path))
      print_listing_line(specs, stream, *entry);
  }
}
