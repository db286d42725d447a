#include "driver/reporting.h"

#include <csignal>

#include "diagnostics/diagnostic.h"
#include "driver/temp-files.h"
#include "host/pex-common.h"
#include "host/xmalloc.h"

void perror_with_name(const char *name) { error("%s: %m", name); }

void pfatal_with_name(const char *name) {
  perror_with_name(name);
  delete_temp_files();
  host::xexit(1);
}

void fatal_signal(int sig) {
  std::signal(sig, SIG_DFL);
  // The children go too, so that none writes a file after the clean-up.
  host::pex_signal_children(sig);
  delete_failure_queue();
  delete_temp_files();
  std::raise(sig);
}
