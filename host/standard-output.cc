#include "host/standard-output.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace host {

namespace {
int first_failure = 0;

void remember(int number) {
  if (first_failure == 0)
    first_failure = number ? number : EIO;
}
}  // namespace

void buffer_standard_output() {
  // Room for the longest answer the driver gives (the -dumpspecs listing is
  // about 14 KB). A terminal keeps its line buffering.
  static char buffer[64 * 1024];
  if (!isatty(STDOUT_FILENO))
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void flush_standard_output() {
  if (std::fflush(stdout) != 0)
    remember(errno);
}

int close_standard_output() {
  bool pending = __fpending(stdout) != 0;
  bool failed_before = std::ferror(stdout) != 0;
  errno = 0;
  int closed = std::fclose(stdout);
  int close_error = errno;
  // Closing a descriptor that was never open fails with EBADF; that only
  // matters when something was to be written there.
  if (closed != 0 && (pending || failed_before || close_error != EBADF))
    remember(close_error);
  if (failed_before)
    remember(0);
  return first_failure;
}

}  // namespace host
