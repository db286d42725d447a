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
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/file-guards.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "host/update-path.h"
#include "options/opts.h"

inline void reset_driver_state() {
  command_line = command_line_state{};
  compare_debug_mode = compare_debug_state{};
  clear_specs();
  clear_multilib_selection();
  compilers.clear();
  for (path_prefix *list : {&exec_prefixes, &startfile_prefixes, &include_prefixes})
    list->entries.clear();
  kiln_exec_prefix.reset();
  kiln_libexec_prefix.reset();
  target_sysroot_suffix.reset();
  target_sysroot_hdrs_suffix.reset();
  host::set_std_prefix(KILN_PREFIX);
  delete_temp_files();
  clear_failure_queue();
  // Read at the end of every command line.
  unsetenv("KILN_COMPARE_DEBUG");
}
