/*
 * Both functions prefer the C library's description; their numbered fallbacks sit in separate
 * static buffers, so neither overwrites the other's.
 */
#include "host/strsignal.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace host {

const char *strsignal(int number) {
  if (number < 0 || number >= NSIG)
    return nullptr;
  if (const char *text = sigdescr_np(number))
    return text;
  static char unknown_buf[32];
  std::snprintf(unknown_buf, sizeof unknown_buf, "Signal %d", number);
  return unknown_buf;
}

const char *xstrerror(int number) {
  if (const char *text = strerrordesc_np(number))
    return text;
  // Prefix 20, number at most 11 and NUL make 32 bytes.
  static char xstrerror_buf[48];
  std::snprintf(xstrerror_buf, sizeof xstrerror_buf, "undocumented error #%d", number);
  return xstrerror_buf;
}

}  // namespace host
