// What the fuzz targets share: fatal errors end one run of the target (the
// clean-up hook of xexit throws instead of ending the process), and every run
// starts from fresh diagnostics and a fresh per-run state.
#pragma once

#include <cstdlib>

#include "diagnostics/diagnostic.h"
#include "driver/spec-eval.h"
#include "driver/temp-files.h"
#include "host/xmalloc.h"
#include "options/opts-decode.h"

namespace fuzz {

struct process_would_end {
  int status;
};

[[noreturn]] inline void throw_instead_of_exiting(int status) { throw process_would_end{status}; }

// The driver keeps, for the whole process, texts and registrations that one
// compilation makes: the decoding string store and the lists of files to
// delete (the temporary names belong to each run's spec evaluator). A fuzz target runs the driver's
// code millions of times in one process, so each run drops what the previous one left, or the
// target would grow without bound and slow down as the lists lengthen. Each
// target resets the rest of what it uses (switches) itself, and makes its specs anew.
inline void reset_per_run_state() {
  opts_obstack.clear();
  forget_temp_files();
}

// Runs `body`, treating a fatal error (status 1) as the end of the run. Any
// other way out, such as an internal error, is a fault the fuzzer reports.
template <typename F>
void run_once(F body) {
  reset_per_run_state();
  host::xexit_set_cleanup_hook(throw_instead_of_exiting);
  diagnostic_initialize(global_dc, 0);
  try {
    body();
  } catch (const process_would_end &end) {
    if (end.status != 1)
      std::abort();
  }
}

}  // namespace fuzz
