// Compare-debug mode: every input compiled twice, the second time with extra
// options, and the two dumps of final instructions compared. This is the
// mode's state and how the command line and the environment turn it on.
#pragma once

#include <string>

#include "options/opts-decode.h"

struct compare_debug_state {
  // 0 off; 1 on (first compilation); 2 or 3 on from KILN_COMPARE_DEBUG until
  // the end of the command line; negative while the second compilation's
  // specs are evaluated.
  int compare_debug = 0;
  bool compare_debug_second = false;
  const char *compare_debug_opt = nullptr;  // what the second compilation adds
};
extern compare_debug_state compare_debug_mode;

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
