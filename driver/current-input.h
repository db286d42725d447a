// The current input of the main sequence and the per-run bookkeeping that
// the spec language reads: which file is being compiled, its base name and
// suffix, its compiler, and what each input gives the linker.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct compiler_entry;

// The run's context (driver/run-context.h) holds it.
struct main_sequence_state {
  bool at_file_supplied = false;  // a response file changed the arguments
  int execution_count = 0;        // command groups run (or echoed) so far

  // The current input, set by set_input.
  std::string kiln_input_filename;
  std::string input_basename;  // the name after its last directory separator
  size_t basename_length = 0;  // without the suffix
  std::string input_suffix;    // after the last '.', or empty
  const compiler_entry *input_file_compiler = nullptr;
  int input_file_number = 0;

  // What each input gives the linker (its own name or its object file),
  // plus the language's extra slots; unset for nothing.
  std::vector<std::optional<std::string>> outfiles;
  bool combine_inputs = false;  // the inputs of one compiler go to one run
  int compilable_input_count = 0;
};
// Makes `name` the current input.
void set_input(main_sequence_state &sequence, const std::string &name);

// The base name of `name` (after its last directory separator) and the
// length of its stem: the base name without its suffix, which starts at the
// last '.' unless that begins the base name (as in .profile). The current
// input's fields and every name made after an input follow this rule.
struct input_name_parts {
  std::string_view base_name;
  size_t stem_length;
};
input_name_parts split_input_name(std::string_view name);
