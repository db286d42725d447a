// Spec functions: the driver's built-in functions that a spec calls as
// %:NAME(ARGUMENTS), found by name in the table `static_spec_functions` or
// among the rows `added_spec_functions` that the main sequence adds. The
// evaluator (driver/spec-eval.h) evaluates the argument text as a spec into
// words, calls the function with those words, and evaluates the text it
// returns, if any, as a spec in place of the call.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct command_line_state;
struct compare_debug_state;
struct compiler_table;
struct kiln_options;
struct main_sequence_state;
struct multilib_selection;
struct search_paths;
struct spec_set;
class switch_name_index;

// The words a spec function receives.
using spec_function_args = std::vector<std::string>;
// The text to evaluate in place of the call; none for nothing.
using spec_function_result = std::optional<std::string>;

// What the functions ask of the evaluator that calls them; spec_evaluator
// implements it.
class spec_function_host {
 public:
  // The current input and the run's outputs.
  virtual main_sequence_state &outputs() = 0;
  // The recorded switches and inputs, and the switches' index by name.
  virtual command_line_state &recorded_line() = 0;
  virtual switch_name_index &switches_by_name() = 0;
  // The phase of compare-debug mode and what its compilations share.
  virtual compare_debug_state &compare_debug_mode() = 0;
  // The run's search lists, on which the files that a call names are found.
  virtual const search_paths &search_lists() const = 0;
  // The run's specs, which %:include reads a file into.
  virtual spec_set &run_specs() = 0;
  // The run's compiler table, to which %:include may add rows.
  virtual compiler_table &run_compilers() = 0;
  // The run's option variables.
  virtual const kiln_options &option_values() const = 0;
  // Evaluates `spec` from a fresh state; the words of its last command line,
  // the argument in progress ended.
  virtual const std::vector<std::string> &words_of(const char *spec) = 0;
  // The run's multilib, whose subdirectories the file lookups try.
  virtual const multilib_selection &chosen_multilib() const = 0;

 protected:
  ~spec_function_host() = default;
};

using spec_function = spec_function_result (*)(spec_function_host &host,
                                               const spec_function_args &args);

struct spec_function_entry {
  const char *name;
  spec_function func;
};

// The rows of the functions that belong to modules above this one (those of
// compare-debug mode), which the main sequence (driver.cc) adds to the table.
extern const std::span<const spec_function_entry> added_spec_functions;

// The row, built in or added, whose name is exactly `name`, or null.
const spec_function_entry *lookup_spec_function(std::string_view name);

// Compares two versions made of dot-separated numbers: negative, zero or
// positive. A text that is not such a version is a fatal error.
int compare_version_strings(const char *a, const char *b);

// The functions of the table. Each receives the words of its call.

// VARIABLE SUFFIX: the variable's value kept literal, then SUFFIX.
spec_function_result getenv_spec_function(spec_function_host &host, const spec_function_args &args);
// FILE: FILE when it is an absolute path that can be read.
spec_function_result if_exists_spec_function(spec_function_host &host,
                                             const spec_function_args &args);
// FILE ELSE: FILE when it is an absolute path that can be read, else ELSE.
spec_function_result if_exists_else_spec_function(spec_function_host &host,
                                                  const spec_function_args &args);
// OLD NEW: every output file named OLD becomes NEW.
spec_function_result replace_outfile_spec_function(spec_function_host &host,
                                                   const spec_function_args &args);
// FILE: every output file named FILE is dropped.
spec_function_result remove_outfile_spec_function(spec_function_host &host,
                                                  const spec_function_args &args);
// OPERATOR VERSION [VERSION2] SWITCH TEXT: TEXT when the version given by the
// last live switch beginning with SWITCH compares as OPERATOR says.
spec_function_result version_compare_spec_function(spec_function_host &host,
                                                   const spec_function_args &args);
// FILE: reads FILE, found in the startfile search list, as a specs file.
spec_function_result include_spec_function(spec_function_host &host,
                                           const spec_function_args &args);
// FILE: the full path of FILE in the startfile search list, or FILE.
spec_function_result find_file_spec_function(spec_function_host &host,
                                             const spec_function_args &args);
// No arguments: the plugin include option for the "plugin" directory.
spec_function_result find_plugindir_spec_function(spec_function_host &host,
                                                  const spec_function_args &args);
// Prints the heading of the assembler's --target-help; arguments ignored.
spec_function_result print_asm_header_spec_function(spec_function_host &host,
                                                    const spec_function_args &args);
// Any words: linker-plugin pass-through options for the libraries among them.
spec_function_result pass_through_libs_spec_func(spec_function_host &host,
                                                 const spec_function_args &args);
// FILE EXTENSION: FILE with the suffix of its base name replaced.
spec_function_result replace_extension_spec_func(spec_function_host &host,
                                                 const spec_function_args &args);
