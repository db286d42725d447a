// The one reset of the driver's per-run state for the driver tests. Every
// fixture calls it first, so that each test starts from what a fresh process
// holds, whichever tests ran before it in the same process (the tests run in
// any order), and then sets up only what it needs itself.
#pragma once

#include <cstdlib>

#include "configuration.h"
#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compare-debug.h"
#include "driver/current-input.h"
#include "driver/file-guards.h"
#include "driver/prefixes.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "host/update-path.h"
#include "options/opts.h"

inline void reset_driver_state() {
  diagnostic_initialize(global_dc, 0);
  host::set_std_prefix(KILN_PREFIX);
  delete_temp_files();
  clear_failure_queue();
  // Read at the end of every command line.
  unsetenv("KILN_COMPARE_DEBUG");
}
