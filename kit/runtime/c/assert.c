/* Failed assertions: C's assert (__assert_fail) and D's assert, which
   ldc2 -betterC compiles into a call of __assert. Both report on standard
   error and abort. */
#include <assert.h>
#include <stdio.h>
#include <stdlib.h>

void __assert_fail(const char *expression, const char *file, int line, const char *function) {
  dprintf(2, "%s:%d: %s: assertion '%s' failed\n", file, line, function, expression);
  abort();
}

void __assert(const char *message, const char *file, int line) {
  dprintf(2, "%s:%d: assertion failed: %s\n", file, line, message);
  abort();
}
