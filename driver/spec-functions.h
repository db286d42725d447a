// Spec functions: the driver's built-in functions that a spec calls as
// %:NAME(ARGUMENTS). The argument text is evaluated as a spec into words, the
// function named NAME in the table `static_spec_functions` is called with
// those words, and the text it returns, if any, is evaluated as a spec in
// place of the call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct spec_evaluator;

// The words a spec function receives.
using spec_function_args = std::vector<std::string>;
// The text to evaluate in place of the call; none for nothing.
using spec_function_result = std::optional<std::string>;
using spec_function = spec_function_result (*)(spec_evaluator &ev, const spec_function_args &args);

struct spec_function_entry {
  const char *name;
  spec_function func;
};

// The table row whose name is exactly `name`, or null.
const spec_function_entry *lookup_spec_function(std::string_view name);

// Calls the function `name` with the words of `args` evaluated as a spec; the
// evaluation state of the caller is saved around the call and restored, so an
// argument being built before the call continues after it.
spec_function_result eval_spec_function(spec_evaluator &ev, std::string_view name,
                                        const std::string &args);

// Runs the call whose name starts at `p` (just after "%:") and evaluates its
// result in place. Returns the position after the closing parenthesis, or
// null when evaluating the result failed.
const char *handle_spec_function(spec_evaluator &ev, const char *p);

// Compares two versions made of dot-separated numbers: negative, zero or
// positive. A text that is not such a version is a fatal error.
int compare_version_strings(const char *a, const char *b);

// The functions of the table. Each receives the words of its call.

// VARIABLE SUFFIX: the variable's value kept literal, then SUFFIX.
spec_function_result getenv_spec_function(spec_evaluator &ev, const spec_function_args &args);
// FILE: FILE when it is an absolute path that can be read.
spec_function_result if_exists_spec_function(spec_evaluator &ev, const spec_function_args &args);
// FILE ELSE: FILE when it is an absolute path that can be read, else ELSE.
spec_function_result if_exists_else_spec_function(spec_evaluator &ev,
                                                  const spec_function_args &args);
// OLD NEW: every output file named OLD becomes NEW.
spec_function_result replace_outfile_spec_function(spec_evaluator &ev,
                                                   const spec_function_args &args);
// FILE: every output file named FILE is dropped.
spec_function_result remove_outfile_spec_function(spec_evaluator &ev,
                                                  const spec_function_args &args);
// OPERATOR VERSION [VERSION2] SWITCH TEXT: TEXT when the version given by the
// last live switch beginning with SWITCH compares as OPERATOR says.
spec_function_result version_compare_spec_function(spec_evaluator &ev,
                                                   const spec_function_args &args);
// FILE: reads FILE, found in the startfile search list, as a specs file.
spec_function_result include_spec_function(spec_evaluator &ev, const spec_function_args &args);
// FILE: the full path of FILE in the startfile search list, or FILE.
spec_function_result find_file_spec_function(spec_evaluator &ev, const spec_function_args &args);
// No arguments: the plugin include option for the "plugin" directory.
spec_function_result find_plugindir_spec_function(spec_evaluator &ev,
                                                  const spec_function_args &args);
// Prints the heading of the assembler's --target-help; arguments ignored.
spec_function_result print_asm_header_spec_function(spec_evaluator &ev,
                                                    const spec_function_args &args);
// Any words: linker-plugin pass-through options for the libraries among them.
spec_function_result pass_through_libs_spec_func(spec_evaluator &ev,
                                                 const spec_function_args &args);
// FILE EXTENSION: FILE with the suffix of its base name replaced.
spec_function_result replace_extension_spec_func(spec_evaluator &ev,
                                                 const spec_function_args &args);
