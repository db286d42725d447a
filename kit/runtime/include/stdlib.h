/* The kit's C library: ending the program. */
#ifndef KILN_STDLIB_H
#define KILN_STDLIB_H

#include "kiln-c.h"

#include <stddef.h>

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1

KILN_BEGIN_DECLARATIONS

KILN_NORETURN void exit(int status);
KILN_NORETURN void abort(void);
int atexit(void (*function)(void));

KILN_END_DECLARATIONS

#endif
