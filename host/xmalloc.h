// The end of the process on failure: the out-of-memory report that every
// failed allocation (including a failed operator new) leads to, and xexit,
// the one function through which fatal paths leave the process.
#pragma once

#include <cstddef>

namespace host {

// The name printed in front of the out-of-memory report (the driver passes
// its progname); empty until set.
void xmalloc_set_program_name(const char *name);

// Writes "\n<name>: out of memory allocating N bytes\n" to standard error and
// ends the process with status 1.
[[noreturn]] void xmalloc_failed(std::size_t size);

// Ends the process with `status`. Handlers registered with atexit (the
// driver's temporary-file clean-up) run on the way out.
[[noreturn]] void xexit(int status);

}  // namespace host
