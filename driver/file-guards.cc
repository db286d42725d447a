#include "driver/file-guards.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/switch-index.h"

namespace {

// The compiler rows whose output under -c or -S is not named after the
// input: headers become precompiled headers beside the input, assembler
// input gives nothing under -S.
struct other_output_row {
  const char *key;
  bool nothing_under_c;  // -c writes no file named after the input
  bool nothing_under_s;  // -S writes none
};
const other_output_row rows_without_base_name_output[] = {
    {"@c-header", true, true},
    {"@c++-header", true, true},
    {"@objective-c-header", true, true},
    {"@assembler", false, true},
    {"@assembler-with-cpp", false, true},
};

bool has_switch(switch_name_index &switches, const char *name) {
  std::vector<size_t> found;
  switches.find(name, false, &found);
  return !found.empty();
}

// Whether writing `name` may destroy a file: standard output and special
// files such as the null device are never in the way.
bool may_hold_a_file(const std::string &name) {
  struct stat st;
  return name != "-" && (stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode));
}

// The suffix of the file that -c (".o") or -S (".s") without -o names after
// the input, or none when the run writes no such files.
std::optional<std::string> base_name_output_suffix(const command_line_state &line,
                                                   switch_name_index &switches) {
  if (line.have_o || has_switch(switches, "E") || has_switch(switches, "M") ||
      has_switch(switches, "MM") || has_switch(switches, "fsyntax-only"))
    return std::nullopt;
  if (has_switch(switches, "S"))
    return ".s";
  if (has_switch(switches, "c"))
    return ".o";
  return std::nullopt;
}

// The file that input `f` is compiled to in the current directory under -c
// or -S without -o, if any.
std::optional<std::string> base_name_output(const infile &f, const std::string &suffix) {
  const compiler_entry *compiler = f.chosen_compiler;
  if (!compiler || spec_kind(*compiler) == COMPILER_NOT_INSTALLED || f.file_name == "-")
    return std::nullopt;
  for (const other_output_row &row : rows_without_base_name_output)
    if (std::strcmp(compiler->key, row.key) == 0 &&
        (suffix == ".s" ? row.nothing_under_s : row.nothing_under_c))
      return std::nullopt;
  input_name_parts parts = split_input_name(f.file_name);
  return std::string(parts.base_name.substr(0, parts.stem_length)) + suffix;
}

// The dependency files that the run writes under names of the user's: -MF's
// (with -M, -MM, -MD or -MMD) and those of D's -fmake-deps= and
// -fmake-mdeps=.
std::vector<std::string> dependency_file_names(const command_line_state &line,
                                               switch_name_index &switches) {
  bool writes_rules = has_switch(switches, "M") || has_switch(switches, "MM") ||
                      has_switch(switches, "MD") || has_switch(switches, "MMD");
  std::vector<std::string> names;
  for (const switch_record &s : line.switches) {
    std::string name;
    if (s.name == "MF" && writes_rules && !s.arguments.empty())
      name = s.arguments[0];
    for (std::string_view option : {"fmake-deps=", "fmake-mdeps="})
      if (s.name.size() > option.size() && s.name.starts_with(option))
        name = s.name.substr(option.size());
    if (!name.empty() && may_hold_a_file(name))
      names.push_back(name);
  }
  return names;
}

struct planned_output {
  std::string name;
  const infile *source;  // the input compiled to it; null for a -o name
};

std::vector<planned_output> planned_outputs(const command_line_state &line,
                                            switch_name_index &switches) {
  std::vector<planned_output> outputs;
  for (const std::string &name : output_file_names(line))
    outputs.push_back({name, nullptr});
  for (const std::string &name : dependency_file_names(line, switches))
    outputs.push_back({name, nullptr});
  if (std::optional<std::string> suffix = base_name_output_suffix(line, switches))
    for (const infile &f : line.infiles)
      if (std::optional<std::string> name = base_name_output(f, *suffix))
        if (may_hold_a_file(*name))
          outputs.push_back({*name, &f});
  return outputs;
}

}  // namespace

std::vector<std::string> output_file_names(const command_line_state &line) {
  std::vector<std::string> names;
  for (const switch_record &s : line.switches)
    if (s.name == "o" && !s.arguments.empty() && may_hold_a_file(s.arguments[0]))
      names.push_back(s.arguments[0]);
  return names;
}

input_identities identify_inputs(const command_line_state &line) {
  input_identities inputs;
  for (const infile &f : line.infiles)
    if (f.names_a_file())
      inputs.emplace(host::identify_file(f.file_name.c_str()), &f);
  return inputs;
}

bool report_clobbered_files(const command_line_state &line, const input_identities &inputs,
                            switch_name_index &switches) {
  std::vector<planned_output> outputs = planned_outputs(line, switches);
  if (outputs.empty())
    return false;
  bool found = false;
  std::map<host::file_identity, const infile *> compiled_to;
  for (const planned_output &output : outputs) {
    host::file_identity identity = host::identify_file(output.name.c_str());
    if (auto input = inputs.find(identity); input != inputs.end()) {
      error("output file %qs would overwrite input file %qs", output.name.c_str(),
            input->second->file_name.c_str());
      found = true;
      continue;
    }
    if (!output.source)
      continue;
    auto [earlier, first] = compiled_to.emplace(identity, output.source);
    if (!first) {
      error("%qs and %qs would both be compiled to %qs", earlier->second->file_name.c_str(),
            output.source->file_name.c_str(), output.name.c_str());
      found = true;
    }
  }
  return found;
}

void note_run_files(file_guard_state &guards, const command_line_state &line,
                    const input_identities &inputs) {
  std::set<host::file_identity> &taken = guards.taken_files;
  for (const auto &[identity, input] : inputs)
    taken.insert(identity);
  for (const std::string &name : output_file_names(line))
    taken.insert(host::identify_file(name.c_str()));
}

std::string kept_intermediate_name(file_guard_state &guards, int input, const std::string &stem,
                                   const std::string &suffix) {
  std::string asked = stem + suffix;
  auto [given, fresh] = guards.given_names.emplace(std::make_pair(input, asked), "");
  if (!fresh)
    return given->second;
  // The "-N" names below the number noted for this name were taken when an
  // earlier input asked for it, and stay taken: the search goes on from
  // there, so that many inputs of one base name cost linear time.
  int &next = guards.next_numbers[asked];
  std::string name = asked;
  for (int n = std::max(next, 2);; ++n) {
    auto maker = guards.kept_names.find(name);
    bool free = maker == guards.kept_names.end()
                    ? guards.taken_files.count(host::identify_file(name.c_str())) == 0
                    : maker->second == input;
    if (free) {
      if (name != asked)
        next = n;
      break;
    }
    name = stem + "-" + std::to_string(n) + suffix;
  }
  guards.kept_names.emplace(name, input);
  given->second = name;
  return name;
}
