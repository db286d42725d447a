/* The memory and string functions that compiled code calls. Built with
   -ffreestanding, so the compiler does not turn these loops back into calls
   of themselves. */
#include <string.h>

void *memcpy(void *restrict to, const void *restrict from, size_t length) {
  unsigned char *out = to;
  const unsigned char *in = from;
  while (length--)
    *out++ = *in++;
  return to;
}

void *memmove(void *to, const void *from, size_t length) {
  unsigned char *out = to;
  const unsigned char *in = from;
  /* When the destination starts below the source, a forward copy reads each byte before any write
     can reach it. */
  if (out < in) {
    while (length--)
      *out++ = *in++;
  } else {
    /* Going from the last byte down protects an overlapping tail: moving 3 bytes from p to p+1
       writes p[3], p[2], then p[1]. */
    while (length--)
      out[length] = in[length];
  }
  return to;
}

void *memset(void *to, int byte, size_t length) {
  unsigned char *out = to;
  while (length--)
    *out++ = (unsigned char)byte;
  return to;
}

/* Bytes compare as unsigned, so 0x80 ranks above 0x7f; the result is the difference of the first
   unequal pair, and 0 for length 0. */
int memcmp(const void *left, const void *right, size_t length) {
  const unsigned char *a = left, *b = right;
  for (; length--; ++a, ++b)
    if (*a != *b)
      return *a - *b;
  return 0;
}

size_t strlen(const char *text) {
  const char *end = text;
  while (*end)
    ++end;
  return (size_t)(end - text);
}

int strcmp(const char *left, const char *right) {
  const unsigned char *a = (const unsigned char *)left, *b = (const unsigned char *)right;
  /* Testing only *a is enough: if right ends first, the bytes differ and the loop stops. */
  while (*a && *a == *b)
    ++a, ++b;
  return *a - *b;
}

int strncmp(const char *left, const char *right, size_t length) {
  const unsigned char *a = (const unsigned char *)left, *b = (const unsigned char *)right;
  /* The !*a test stops at a shared terminator, so nothing behind it is read. */
  for (; length; --length, ++a, ++b)
    if (*a != *b || !*a)
      return *a - *b;
  return 0;
}

char *strcpy(char *restrict to, const char *restrict from) {
  char *out = to;
  /* The assignment's value is tested after the store, so the terminator is copied too. */
  while ((*out++ = *from++))
    ;
  return to;
}

char *strchr(const char *text, int character) {
  for (;; ++text) {
    /* Matching comes before the end test, so searching for 0 finds the terminator. */
    if (*text == (char)character)
      return (char *)text;
    if (!*text)
      return NULL;
  }
}
