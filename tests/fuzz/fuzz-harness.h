// What the fuzz targets share: fatal errors end one run of the target (the
// clean-up hook of xexit throws instead of ending the process), and every run
// starts from fresh diagnostics.
#pragma once

#include <cstdlib>

#include "diagnostics/diagnostic.h"
#include "host/xmalloc.h"

namespace fuzz {

struct process_would_end {
  int status;
};

[[noreturn]] inline void throw_instead_of_exiting(int status) { throw process_would_end{status}; }

// Runs `body`, treating a fatal error (status 1) as the end of the run. Any
// other way out, such as an internal error, is a fault the fuzzer reports.
template <typename F>
void run_once(F body) {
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
