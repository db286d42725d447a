#include "host/xmalloc.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace host {

namespace {
const char *program_name = "";
void (*cleanup_hook)(int status) = nullptr;
}  // namespace

void xmalloc_set_program_name(const char *name) { program_name = name; }

const char *xmalloc_program_name() { return program_name; }

void xmalloc_failed(std::size_t size) {
  std::fprintf(stderr, "\n%s%sout of memory allocating %lu bytes\n", program_name,
               *program_name ? ": " : "", static_cast<unsigned long>(size));
  xexit(1);
}

void xexit_set_cleanup_hook(void (*hook)(int status)) { cleanup_hook = hook; }

void xexit(int status) {
  if (cleanup_hook)
    cleanup_hook(status);
  std::exit(status);
}

}  // namespace host

// Every C++ allocation of the program goes through these, so that running out
// of memory ends with the driver's own report instead of an uncaught
// std::bad_alloc. A size of 0 is allocated as 1, so each block is distinct.
// All forms are replaced together: every block, however allocated, is
// released with free.
namespace {
void *allocate_or_fail(std::size_t size) {
  if (void *block = std::malloc(size ? size : 1))
    return block;
  host::xmalloc_failed(size);
}

void *allocate_aligned_or_fail(std::size_t size, std::align_val_t alignment) {
  std::size_t align = static_cast<std::size_t>(alignment);
  std::size_t rounded = ((size ? size : 1) + align - 1) / align * align;
  if (void *block = std::aligned_alloc(align, rounded))
    return block;
  host::xmalloc_failed(size);
}
}  // namespace

void *operator new(std::size_t size) { return allocate_or_fail(size); }
void *operator new[](std::size_t size) { return allocate_or_fail(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return std::malloc(size ? size : 1);
}
void *operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_aligned_or_fail(size, alignment);
}
void *operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_aligned_or_fail(size, alignment);
}
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete(void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void *block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept { std::free(block); }
