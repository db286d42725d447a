/* The kit's C library: formatted output to file descriptors and buffers
   (no FILE streams). */
#ifndef KILN_STDIO_H
#define KILN_STDIO_H

#include "kiln-c.h"

#include <stdarg.h>
#include <stddef.h>

#define EOF (-1)

KILN_BEGIN_DECLARATIONS

int printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int vprintf(const char *format, va_list arguments);
int dprintf(int fd, const char *format, ...) __attribute__((format(printf, 2, 3)));
int vdprintf(int fd, const char *format, va_list arguments);
int snprintf(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int vsnprintf(char *buffer, size_t size, const char *format, va_list arguments);
int puts(const char *text);
int putchar(int character);

KILN_END_DECLARATIONS

#endif
