// The guard of the default dependency file names. With -MD or -MMD and no
// -MF, the compilers write each input's dependency rule to a name the specs
// make from the object or the input (BASE.d for the C family, BASE.deps for
// D). Such a name can be a file that is not a dependency file at all (x.d,
// the D module beside x.c): the guard finds that before anything runs.
#pragma once

#include <string>

#include "driver/file-guards.h"

struct command_line_state;

// The file that -MD or -MMD writes for `input` (compiled by the compiler
// table row `language_key`, "@c" for example) when no -MF is given, or
// empty when that row writes none. `output` is the -o file, if any.
std::string default_dependency_file(const std::string &language_key, const std::string &input,
                                    const std::string *output);

// Whether the text is made only of make rules, as dependency output is.
bool is_dependency_text(const std::string &text);

// Reports every input whose default dependency file names an existing file
// that is an input of this run (one of `inputs`) or not a dependency file.
// Returns false when it reported one, true when the run may go on.
bool check_default_dependency_files(const command_line_state &line, const input_identities &inputs);
