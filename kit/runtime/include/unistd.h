/* The board's system calls (libsysglue.a). */
#ifndef KILN_UNISTD_H
#define KILN_UNISTD_H

#include "kiln-c.h"

#include <stddef.h>

#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2

KILN_BEGIN_DECLARATIONS

typedef __PTRDIFF_TYPE__ ssize_t;

/* May accept fewer than length bytes, so flush in stdio.c loops over the rest. */
ssize_t write(int fd, const void *buffer, size_t length);
/* Skips the atexit handlers; exit runs them first. */
KILN_NORETURN void _exit(int status);

KILN_END_DECLARATIONS

#endif
