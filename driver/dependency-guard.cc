#include "driver/dependency-guard.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "host/file-identity.h"

namespace {

// The rows whose spec writes a dependency file under -MD and -MMD, with the
// suffix of its default name: the rows that preprocess with
// cpp_unique_options, and the D row.
struct dependency_suffix {
  std::string_view language_key;
  std::string_view suffix;
};
constexpr dependency_suffix dependency_suffixes[] = {
    {"@c", ".d"},
    {"@c-header", ".d"},
    {"@c++", ".d"},
    {"@c++-header", ".d"},
    {"@objective-c", ".d"},
    {"@objective-c-header", ".d"},
    {"@assembler-with-cpp", ".d"},
    {"@d", ".deps"},
};

// Dependency files are small; a file much larger than any of them is not one.
constexpr size_t largest_dependency_file = 16u << 20;

// The name with its suffix replaced by `suffix`, as %b.SUFFIX makes it from
// an input, in the directory of the name when `keep_directory`.
std::string with_suffix(std::string_view name, std::string_view suffix, bool keep_directory) {
  input_name_parts parts = split_input_name(name);
  std::string result(keep_directory ? name.substr(0, name.size() - parts.base_name.size())
                                    : std::string_view());
  return result.append(parts.base_name.substr(0, parts.stem_length)).append(suffix);
}

bool holds_dependency_text(const std::string &file) {
  std::FILE *in = std::fopen(file.c_str(), "rb");
  if (!in)
    return false;
  std::string text;
  char block[8192];
  size_t n;
  while (text.size() <= largest_dependency_file && (n = std::fread(block, 1, sizeof block, in)) > 0)
    text.append(block, n);
  bool read_whole = !std::ferror(in) && text.size() <= largest_dependency_file;
  std::fclose(in);
  return read_whole && is_dependency_text(text);
}

const switch_record *last_switch(const command_line_state &line, std::string_view name) {
  const switch_record *found = nullptr;
  for (const switch_record &s : line.switches)
    if (s.name == name)
      found = &s;
  return found;
}

}  // namespace

std::string default_dependency_file(const std::string &language_key, const std::string &input,
                                    const std::string *output) {
  for (const dependency_suffix &entry : dependency_suffixes)
    if (entry.language_key == language_key)
      return output ? with_suffix(*output, entry.suffix, true)
                    : with_suffix(input, entry.suffix, false);
  return {};
}

bool is_dependency_text(const std::string &text) {
  // Logical lines: a backslash before the newline continues the line.
  size_t start = 0;
  bool has_rule = false;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && !(text[end] == '\n' && (end == start || text[end - 1] != '\\')))
      ++end;
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.find_first_not_of(" \t\r\\\n") == std::string_view::npos)
      continue;
    // "TARGETS: PREREQUISITES", made of file names only: source text has
    // statements, calls, blocks or assignments.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        line.find_first_of(";{}()=\"'") != std::string_view::npos)
      return false;
    if (colon + 1 < line.size() && line[colon + 1] != ' ' && line[colon + 1] != '\t' &&
        line[colon + 1] != '\\' && line[colon + 1] != '\r' && line[colon + 1] != '\n')
      return false;
    has_rule = true;
  }
  return has_rule;
}

bool check_default_dependency_files(const command_line_state &line,
                                    const input_identities &inputs) {
  if ((!last_switch(line, "MD") && !last_switch(line, "MMD")) || last_switch(line, "MF"))
    return true;
  const switch_record *o = last_switch(line, "o");
  const std::string *output = o && !o->arguments.empty() ? &o->arguments[0] : nullptr;
  bool safe = true;
  for (const infile &f : line.infiles) {
    if (!f.chosen_compiler)
      continue;
    std::string name = default_dependency_file(f.chosen_compiler->key, f.file_name, output);
    if (name.empty() || access(name.c_str(), F_OK) != 0)
      continue;
    if (inputs.count(host::identify_file(name.c_str())) || !holds_dependency_text(name)) {
      error(
          "the dependency file of %qs would overwrite %qs, which is not a dependency file; "
          "name the dependency file with -MF",
          f.file_name.c_str(), name.c_str());
      safe = false;
    }
  }
  return safe;
}
