/*
 * Reports failures through errno and ends runs, removing temporary files before an exit or a
 * re-raised signal.
 */
#include "driver/reporting.h"

#include <cerrno>
#include <csignal>

#include "diagnostics/diagnostic.h"
#include "driver/temp-files.h"
#include "host/pex-common.h"
#include "host/standard-output.h"
#include "host/xmalloc.h"
#include "options/opts.h"

void perror_with_name(const char *name) { error("%s: %m", name); }

void pfatal_with_name(const char *name) {
  perror_with_name(name);
  delete_temp_files();
  host::xexit(1);
}

void fatal_signal(int sig) {
  // With the default action restored, the final raise ends the process by the signal itself
  // instead of entering this handler again.
  std::signal(sig, SIG_DFL);
  // The children go too, and end before the clean-up, so that none writes
  // a file after it.
  host::pex_end_children(sig);
  delete_failure_queue();
  delete_temp_files();
  std::raise(sig);
}

int final_exit_status(int greatest_child_status, const kiln_options &options) {
  if (int failure = host::close_standard_output()) {
    // %m takes its text from errno, and this error must precede the seen_error test to affect the
    // status.
    errno = failure;
    error("cannot write to standard output: %m");
  }
  if (!seen_error())
    return 0;
  return options.opt_pass_exit_codes ? greatest_child_status : 1;
}
