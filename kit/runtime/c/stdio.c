/* Formatted output without FILE streams: printf and its relatives write
   to a file descriptor (standard output for printf, puts and putchar) or
   into a buffer (snprintf). Output to a descriptor is collected and
   written in few calls, at the latest when the call returns, so nothing
   needs flushing at exit.

   Conversions: d i u x X o c s p %, with the flags - 0 + and space, a
   field width and a precision (digits or *), and the length modifiers
   hh h l ll j z t. Floating point is not supported; such a conversion
   writes itself as it stands. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Where the characters go: a buffer of `capacity` bytes that is written
   to `fd` when full (fd >= 0), or that drops what does not fit (fd < 0).
   `total` counts every character, kept or not. */
struct sink {
  char *buffer;
  size_t capacity;
  size_t length;
  size_t total;
  int fd;
  int failed;
};

static void flush(struct sink *sink) {
  size_t done = 0;
  while (done < sink->length) {
    ssize_t written = write(sink->fd, sink->buffer + done, sink->length - done);
    if (written <= 0) {
      sink->failed = 1;
      break;
    }
    done += (size_t)written;
  }
  sink->length = 0;
}

static void put(struct sink *sink, char character) {
  if (sink->fd >= 0 && sink->length == sink->capacity)
    flush(sink);
  if (sink->length < sink->capacity)
    sink->buffer[sink->length++] = character;
  ++sink->total;
}

static void put_text(struct sink *sink, const char *text, size_t length) {
  while (length--)
    put(sink, *text++);
}

static void pad(struct sink *sink, char character, int count) {
  while (count-- > 0)
    put(sink, character);
}

/* One conversion's flags, width and precision (-1: none). */
struct spec {
  int left, zero, plus, space;
  int width, precision;
};

/* A field: prefix (sign or "0x"), zeros, then the body, padded to width. */
static void put_field(struct sink *sink, const struct spec *spec, const char *prefix,
                      int zeros, const char *body, int body_length) {
  int prefix_length = (int)strlen(prefix);
  int fill = spec->width - prefix_length - zeros - body_length;
  if (!spec->left && !spec->zero)
    pad(sink, ' ', fill);
  put_text(sink, prefix, (size_t)prefix_length);
  if (!spec->left && spec->zero)
    pad(sink, '0', fill);
  pad(sink, '0', zeros);
  put_text(sink, body, (size_t)body_length);
  if (spec->left)
    pad(sink, ' ', fill);
}

static void put_number(struct sink *sink, struct spec spec, uint64_t value, int negative,
                       unsigned base, int upper, const char *prefix) {
  const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char text[24];
  int length = 0;
  char *end = text + sizeof text;
  if (value == 0 && spec.precision != 0)
    end[-++length] = '0';
  for (; value != 0; value /= base)
    end[-++length] = digits[value % base];
  if (negative)
    prefix = "-";
  else if (spec.plus && base == 10 && !*prefix)
    prefix = "+";
  else if (spec.space && base == 10 && !*prefix)
    prefix = " ";
  int zeros = spec.precision > length ? spec.precision - length : 0;
  if (spec.precision >= 0)
    spec.zero = 0;
  put_field(sink, &spec, prefix, zeros, end - length, length);
}

/* The length modifiers, as the width of the argument they select. */
enum size { SIZE_CHAR, SIZE_SHORT, SIZE_INT, SIZE_LONG, SIZE_LONG_LONG, SIZE_MAX_T,
            SIZE_SIZE_T };

static uint64_t unsigned_argument(va_list *arguments, enum size size) {
  switch (size) {
  case SIZE_CHAR: return (unsigned char)va_arg(*arguments, unsigned);
  case SIZE_SHORT: return (unsigned short)va_arg(*arguments, unsigned);
  case SIZE_LONG: return va_arg(*arguments, unsigned long);
  case SIZE_LONG_LONG: return va_arg(*arguments, unsigned long long);
  case SIZE_MAX_T: return va_arg(*arguments, uintmax_t);
  case SIZE_SIZE_T: return va_arg(*arguments, size_t);
  default: return va_arg(*arguments, unsigned);
  }
}

static int64_t signed_argument(va_list *arguments, enum size size) {
  switch (size) {
  case SIZE_CHAR: return (signed char)va_arg(*arguments, int);
  case SIZE_SHORT: return (short)va_arg(*arguments, int);
  case SIZE_LONG: return va_arg(*arguments, long);
  case SIZE_LONG_LONG: return va_arg(*arguments, long long);
  case SIZE_MAX_T: return va_arg(*arguments, intmax_t);
  case SIZE_SIZE_T: return va_arg(*arguments, ptrdiff_t);
  default: return va_arg(*arguments, int);
  }
}

static int number_at(const char **format, va_list *arguments) {
  if (**format == '*') {
    ++*format;
    return va_arg(*arguments, int);
  }
  int value = 0;
  while (**format >= '0' && **format <= '9')
    value = value * 10 + *(*format)++ - '0';
  return value;
}

static void format(struct sink *sink, const char *format, va_list arguments) {
  va_list list;
  va_copy(list, arguments);
  while (*format) {
    if (*format != '%') {
      put(sink, *format++);
      continue;
    }
    const char *start = format++;
    struct spec spec = {.precision = -1};
    for (;; ++format) {
      if (*format == '-') spec.left = 1;
      else if (*format == '0') spec.zero = 1;
      else if (*format == '+') spec.plus = 1;
      else if (*format == ' ') spec.space = 1;
      else break;
    }
    spec.width = number_at(&format, &list);
    if (spec.width < 0) {
      spec.left = 1;
      spec.width = -spec.width;
    }
    if (*format == '.') {
      ++format;
      spec.precision = number_at(&format, &list);
      if (spec.precision < 0)
        spec.precision = -1;
    }
    enum size size = SIZE_INT;
    if (*format == 'h') {
      ++format;
      size = SIZE_SHORT;
      if (*format == 'h') ++format, size = SIZE_CHAR;
    } else if (*format == 'l') {
      ++format;
      size = SIZE_LONG;
      if (*format == 'l') ++format, size = SIZE_LONG_LONG;
    } else if (*format == 'j') {
      ++format, size = SIZE_MAX_T;
    } else if (*format == 'z' || *format == 't') {
      ++format, size = SIZE_SIZE_T;
    }
    switch (*format) {
    case 'd':
    case 'i': {
      int64_t value = signed_argument(&list, size);
      put_number(sink, spec, value < 0 ? -(uint64_t)value : (uint64_t)value, value < 0, 10, 0, "");
      break;
    }
    case 'u': put_number(sink, spec, unsigned_argument(&list, size), 0, 10, 0, ""); break;
    case 'x': put_number(sink, spec, unsigned_argument(&list, size), 0, 16, 0, ""); break;
    case 'X': put_number(sink, spec, unsigned_argument(&list, size), 0, 16, 1, ""); break;
    case 'o': put_number(sink, spec, unsigned_argument(&list, size), 0, 8, 0, ""); break;
    case 'p':
      put_number(sink, spec, (uintptr_t)va_arg(list, void *), 0, 16, 0, "0x");
      break;
    case 'c': {
      char character = (char)va_arg(list, int);
      spec.zero = 0;
      put_field(sink, &spec, "", 0, &character, 1);
      break;
    }
    case 's': {
      const char *text = va_arg(list, const char *);
      if (!text)
        text = "(null)";
      int length = 0;
      while (text[length] && (spec.precision < 0 || length < spec.precision))
        ++length;
      spec.zero = 0;
      put_field(sink, &spec, "", 0, text, length);
      break;
    }
    case '%': put(sink, '%'); break;
    default:
      /* Not a conversion of this printf: written as it stands. */
      put_text(sink, start, (size_t)(format - start) + (*format != 0));
      break;
    }
    if (*format)
      ++format;
  }
  va_end(list);
}

enum { KILN_STDIO_BUFFER = 256 };

int vdprintf(int fd, const char *text, va_list arguments) {
  char buffer[KILN_STDIO_BUFFER];
  struct sink sink = {.buffer = buffer, .capacity = sizeof buffer, .fd = fd};
  format(&sink, text, arguments);
  flush(&sink);
  return sink.failed ? -1 : (int)sink.total;
}

int dprintf(int fd, const char *text, ...) {
  va_list arguments;
  va_start(arguments, text);
  int result = vdprintf(fd, text, arguments);
  va_end(arguments);
  return result;
}

int vprintf(const char *text, va_list arguments) { return vdprintf(1, text, arguments); }

int printf(const char *text, ...) {
  va_list arguments;
  va_start(arguments, text);
  int result = vdprintf(1, text, arguments);
  va_end(arguments);
  return result;
}

int vsnprintf(char *buffer, size_t size, const char *text, va_list arguments) {
  struct sink sink = {.buffer = buffer, .capacity = size ? size - 1 : 0, .fd = -1};
  format(&sink, text, arguments);
  if (size)
    buffer[sink.length] = '\0';
  return (int)sink.total;
}

int snprintf(char *buffer, size_t size, const char *text, ...) {
  va_list arguments;
  va_start(arguments, text);
  int result = vsnprintf(buffer, size, text, arguments);
  va_end(arguments);
  return result;
}

int puts(const char *text) { return printf("%s\n", text) < 0 ? EOF : 0; }

int putchar(int character) {
  unsigned char byte = (unsigned char)character;
  return write(1, &byte, 1) == 1 ? byte : EOF;
}
