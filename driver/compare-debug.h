// Compare-debug mode: every input compiled twice, the second time with extra
// options, and the two dumps of final instructions compared. This is the
// mode's state and how the command line and the environment turn it on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct main_sequence_state;
struct spec_evaluator;

#include "driver/command-line.h"
#include "driver/spec-functions.h"
#include "options/opts-decode.h"

// The phase of the mode. The second compilation's phase is the negation of
// the first's (other_compilation), so that leaving it restores the first.
enum compare_debug_phase : int {
  COMPARE_DEBUG_OFF = 0,
  COMPARE_DEBUG_FIRST = 1,  // on: the first compilation, and between the two
  // Turned on by KILN_COMPARE_DEBUG with its options, or with -gtoggle;
  // only until the end of the command line, then COMPARE_DEBUG_FIRST.
  COMPARE_DEBUG_FROM_ENVIRONMENT = 2,
  COMPARE_DEBUG_TOGGLE_FROM_ENVIRONMENT = 3,
  // The second compilation's specs are being evaluated.
  COMPARE_DEBUG_SECOND = -COMPARE_DEBUG_FIRST,
  // Only while the command line is read: -fno-compare-debug (or an empty
  // -fcompare-debug=) shuts the mode out, the environment's too.
  COMPARE_DEBUG_SHUT_OUT = -1,
};

// The phase of the other compilation of the same input.
inline compare_debug_phase other_compilation(compare_debug_phase phase) {
  return compare_debug_phase(-phase);
}

struct compare_debug_state {
  compare_debug_phase compare_debug = COMPARE_DEBUG_OFF;
  bool compare_debug_second = false;
  const char *compare_debug_opt = nullptr;  // what the second compilation adds
  // "-auxbase-strip" and the -o name, for a second compilation under -c or -S.
  std::optional<std::string> debug_auxbase_opt;
  // The dump files of the first [0] and second [1] compilation of an input.
  std::optional<std::string> debug_check_temp_file[2];
  // The switches of the first [0] and second [1] compilation; the set not in
  // use waits here while the other is `command_line.switches`.
  std::vector<switch_record> switches_debug_check[2];
  std::string random_seed;  // shared by one input's two compilations
};
extern compare_debug_state compare_debug_mode;

// Whether the second compilation's specs are being evaluated.
inline bool in_second_compilation() { return compare_debug_mode.compare_debug < 0; }

// Records -fcompare-debug, -fno-compare-debug, -fcompare-debug= and
// -fcompare-debug-second, each overriding what an earlier one left, and saves
// the switch that stands for it.
void record_compare_debug_option(const cl_decoded_option &decoded);

// At the end of the command line: KILN_COMPARE_DEBUG turns the mode on when
// nothing on the command line decided; -fno-compare-debug shuts it out.
void compare_debug_from_environment();

// At the end of the command line: a mode turned on by the environment is
// recorded as the switch -fcompare-debug=OPTIONS.
void save_compare_debug_switch();

// Main sequence step 20: the switches of the second compilation, made from
// those of the first by the self spec "%:compare-debug-self-opt()".
void prepare_compare_debug_switches(spec_evaluator &ev);

// Compiles the current input with `spec`: once, or, in compare-debug mode,
// a second time with the second set of switches, comparing the two dumps.
// Returns whether the input failed.
bool compile_with_compare_debug(spec_evaluator &ev, const char *spec);

// Compares the two dumps; 0 when equal, 1 when they differ or cannot be read.
int compare_files(const main_sequence_state &sequence);

uint64_t get_random_number();

// The spec functions of the mode.
spec_function_result compare_debug_dump_opt_spec_function(spec_evaluator &ev,
                                                          const spec_function_args &args);
spec_function_result compare_debug_self_opt_spec_function(spec_evaluator &ev,
                                                          const spec_function_args &args);
spec_function_result compare_debug_auxbase_opt_spec_function(spec_evaluator &ev,
                                                             const spec_function_args &args);
