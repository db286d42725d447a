// The main sequence of the driver: from the argument vector to the exit
// status, with the per-run state that only it keeps and the small reporting
// functions that every part of the driver uses.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct command_line_state;
struct compiler_entry;
struct infile;

// The main sequence's bookkeeping of a run, which the spec language reads:
// the run's context (driver/run-context.h) holds it.
struct main_sequence_state {
  bool at_file_supplied = false;  // a response file changed the arguments
  int execution_count = 0;        // command groups run (or echoed) so far

  // The current input, set by set_input.
  std::string kiln_input_filename;
  std::string input_basename;  // the name after its last directory separator
  size_t basename_length = 0;  // without the suffix
  size_t suffixed_basename_length = 0;
  std::string input_suffix;  // after the last '.', or empty
  bool input_stat_set = false;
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

// Whether `file` is compiled by the current input's compiler in a combined
// run.
bool compile_input_file_p(const main_sequence_state &sequence, const infile &file);

// The compiler table row for a file: by `language` when given, else by the
// suffix of `name` (`length` characters); null for linker input.
const compiler_entry *lookup_compiler(const char *name, size_t length, const char *language);

// Sets COLLECT_KILN_OPTIONS from the switches, for the next command.
void set_collect_kiln_options();

// Runs the driver; returns the exit status.
int driver_main(int argc, char **argv);

// Ends the driver's own output and gives the status to exit with. Standard
// output is closed first: a failed write or close is reported as an error.
// Then 0 when no error was reported, else 1, or under -pass-exit-codes
// `greatest_child_status`, the largest exit status of a failed child (1
// when none failed).
int final_exit_status(int greatest_child_status);

// The exit status of a run that answered its immediate query.
int immediate_answer_status(const command_line_state &line);

// A self spec asked an immediate query: it is answered, and the run ends
// there, as it would on the command line.
[[noreturn]] void end_run_with_immediate_answer();

// Reports "NAME: <text of errno>" as an error.
void perror_with_name(const char *name);

// perror_with_name, then deletes the temporary files and exits with 1.
[[noreturn]] void pfatal_with_name(const char *name);

// Handler of SIGINT and SIGTERM: deletes the files of both registries, then
// ends the process the way the signal would have.
void fatal_signal(int sig);
