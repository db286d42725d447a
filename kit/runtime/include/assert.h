/* The kit's C library: assert. */
#include "kiln-c.h"

#undef assert
#ifdef NDEBUG
/* The expression is dropped unevaluated, so its side effects vanish too. */
#define assert(expression) ((void)0)
#else
/* Without an include guard, this repeats and NDEBUG is consulted at each inclusion. */
KILN_BEGIN_DECLARATIONS
KILN_NORETURN void __assert_fail(const char *expression, const char *file, int line,
                                const char *function);
KILN_END_DECLARATIONS
#define assert(expression) \
  ((expression) ? (void)0 : __assert_fail(#expression, __FILE__, __LINE__, __func__))
#endif
