// The end of the process on failure: the out-of-memory report that every
// failed allocation (including a failed operator new) leads to, and xexit,
// the one function through which fatal paths leave the process.
#pragma once

#include <cstddef>

namespace host {

// The name printed in front of the out-of-memory report (the driver passes
// its progname); empty until set.
void xmalloc_set_program_name(const char *name);

// That name, for the other reports of the host layer that end the process.
const char *xmalloc_program_name();

// Writes "\n<name>: out of memory allocating N bytes\n" to standard error and
// ends the process with status 1.
[[noreturn]] void xmalloc_failed(std::size_t size);

// Ends the process with `status`. The clean-up hook runs first, when one is
// set; then the handlers registered with atexit (the driver's temporary-file
// clean-up) run on the way out.
[[noreturn]] void xexit(int status);

// Sets the hook that xexit calls before ending the process. The driver sets
// none; a fuzz target sets one that throws, so that a fatal error ends one
// run of the target instead of the whole fuzzing process.
void xexit_set_cleanup_hook(void (*hook)(int status));

}  // namespace host
