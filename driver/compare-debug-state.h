// The state of compare-debug mode (driver/compare-debug.h): which phase the
// mode is in and what its two compilations of an input share. A module of its
// own so that the spec evaluator can read the phase without the mode's spec
// functions and steps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/command-line.h"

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

// The mode of one run (the run's context holds it).
struct compare_debug_state {
  compare_debug_phase compare_debug = COMPARE_DEBUG_OFF;
  bool compare_debug_second = false;
  const char *compare_debug_opt = nullptr;  // what the second compilation adds
  // "-auxbase-strip" and the -o name, for a second compilation under -c or -S.
  std::optional<std::string> debug_auxbase_opt;
  // The dump files of the first [0] and second [1] compilation of an input.
  std::optional<std::string> debug_check_temp_file[2];
  // The switches of the first [0] and second [1] compilation; the set not in
  // use waits here while the other is the command line's `switches`.
  std::vector<switch_record> switches_debug_check[2];
  std::string random_seed;  // shared by one input's two compilations
};

// Whether the second compilation's specs are being evaluated.
inline bool in_second_compilation(const compare_debug_state &mode) {
  return mode.compare_debug < 0;
}
