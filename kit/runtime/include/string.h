/* The kit's C library: memory and string functions. */
#ifndef KILN_STRING_H
#define KILN_STRING_H

#include "kiln-c.h"

#include <stddef.h>

KILN_BEGIN_DECLARATIONS

void *memcpy(void *__restrict to, const void *__restrict from, size_t length);
/* Accepts overlapping ranges, which the restrict pointers of memcpy rule out. */
void *memmove(void *to, const void *from, size_t length);
void *memset(void *to, int byte, size_t length);
int memcmp(const void *left, const void *right, size_t length);
size_t strlen(const char *text);
int strcmp(const char *left, const char *right);
int strncmp(const char *left, const char *right, size_t length);
/* The destination needs room for strlen(from) + 1 bytes. */
char *strcpy(char *__restrict to, const char *__restrict from);
/* Returns a pointer into text itself, without its const, or NULL. */
char *strchr(const char *text, int character);

KILN_END_DECLARATIONS

#endif
