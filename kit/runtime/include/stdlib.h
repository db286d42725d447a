/* The kit's C library: ending the program and the heap. */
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

void *malloc(size_t size);
void *calloc(size_t count, size_t size);
void *realloc(void *memory, size_t size);
void free(void *memory);

KILN_END_DECLARATIONS

#endif
