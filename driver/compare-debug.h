// Compare-debug mode: every input compiled twice, the second time with extra
// options, and the two dumps of final instructions compared: how the command
// line and the environment turn it on (its state is in
// driver/compare-debug-state.h), the switches of the second compilation and
// the comparison.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct main_sequence_state;
struct spec_evaluator;

#include "driver/command-line.h"
#include "driver/compare-debug-state.h"
#include "driver/spec-functions.h"
#include "options/opts-decode.h"

// Records -fcompare-debug, -fno-compare-debug, -fcompare-debug= and
// -fcompare-debug-second, each overriding what an earlier one left, and saves
// the switch that stands for it.
void record_compare_debug_option(compare_debug_state &mode, command_line_state &line,
                                 const cl_decoded_option &decoded);

// At the end of the command line: KILN_COMPARE_DEBUG turns the mode on when
// nothing on the command line decided; -fno-compare-debug shuts it out.
void compare_debug_from_environment(compare_debug_state &mode);

// At the end of the command line: a mode turned on by the environment is
// recorded as the switch -fcompare-debug=OPTIONS.
void save_compare_debug_switch(compare_debug_state &mode, command_line_state &line);

// The switches of the second compilation, made from those of the first by
// the self spec "%:compare-debug-self-opt()".
void prepare_compare_debug_switches(spec_evaluator &ev);

// Compiles the current input with `spec`: once, or, in compare-debug mode,
// a second time with the second set of switches, comparing the two dumps.
// Returns whether the input failed.
bool compile_with_compare_debug(spec_evaluator &ev, const char *spec);

// Compares the two dumps; 0 when equal, 1 when they differ or cannot be read.
int compare_files(const compare_debug_state &mode, const main_sequence_state &sequence);

uint64_t get_random_number();

// The spec functions of the mode.
spec_function_result compare_debug_dump_opt_spec_function(spec_function_host &host,
                                                          const spec_function_args &args);
spec_function_result compare_debug_self_opt_spec_function(spec_function_host &host,
                                                          const spec_function_args &args);
spec_function_result compare_debug_auxbase_opt_spec_function(spec_function_host &host,
                                                             const spec_function_args &args);
