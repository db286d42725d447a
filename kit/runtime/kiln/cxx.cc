// What a freestanding C++ program needs from the runtime beyond the C
// library: the allocation functions in all their forms (over malloc; a
// failed allocation of a throwing form ends the program, since the kit has
// no exceptions), the handler of a call to a pure virtual function, and the
// guards of local statics. Global constructors run from the initializer
// array and destructors through __cxa_atexit (the C library), both started
// by __kiln_start.
#include <new>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Ends the program with a message on the standard error.
[[noreturn]] void fail(const char *message, size_t length) {
  write(2, message, length);
  abort();
}

template <size_t N>
[[noreturn]] void fail(const char (&message)[N]) {
  fail(message, N - 1);
}

// The forms of operator new that throw end the program instead: the kit has
// no exceptions.
void *or_fail(void *memory) {
  if (!memory)
    fail("kiln: out of memory in operator new\n");
  return memory;
}

// Aligned forms: the block from malloc is over-allocated, and the word just
// below the aligned address keeps where it started.
void *allocate_aligned(size_t size, std::align_val_t alignment) {
  size_t align = static_cast<size_t>(alignment);
  if (align < sizeof(void *))
    align = sizeof(void *);
  if (size > SIZE_MAX - align - sizeof(void *))
    return nullptr;
  void *start = malloc(size + align + sizeof(void *));
  if (!start)
    return nullptr;
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(start) + sizeof(void *) + align - 1) &
                      ~static_cast<uintptr_t>(align - 1);
  reinterpret_cast<void **>(aligned)[-1] = start;
  return reinterpret_cast<void *>(aligned);
}

void release_aligned(void *memory) {
  if (memory)
    free(static_cast<void **>(memory)[-1]);
}

}  // namespace

namespace std {
const nothrow_t nothrow{};
}  // namespace std

void *operator new(size_t size) { return or_fail(malloc(size)); }
void *operator new[](size_t size) { return or_fail(malloc(size)); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return malloc(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return malloc(size); }
void *operator new(size_t size, std::align_val_t alignment) {
  return or_fail(allocate_aligned(size, alignment));
}
void *operator new[](size_t size, std::align_val_t alignment) {
  return or_fail(allocate_aligned(size, alignment));
}
void *operator new(size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
  return allocate_aligned(size, alignment);
}
void *operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
  return allocate_aligned(size, alignment);
}

void operator delete(void *memory) noexcept { free(memory); }
void operator delete[](void *memory) noexcept { free(memory); }
void operator delete(void *memory, size_t) noexcept { free(memory); }
void operator delete[](void *memory, size_t) noexcept { free(memory); }
void operator delete(void *memory, const std::nothrow_t &) noexcept { free(memory); }
void operator delete[](void *memory, const std::nothrow_t &) noexcept { free(memory); }
void operator delete(void *memory, std::align_val_t) noexcept { release_aligned(memory); }
void operator delete[](void *memory, std::align_val_t) noexcept { release_aligned(memory); }
void operator delete(void *memory, size_t, std::align_val_t) noexcept { release_aligned(memory); }
void operator delete[](void *memory, size_t, std::align_val_t) noexcept {
  release_aligned(memory);
}
void operator delete(void *memory, std::align_val_t, const std::nothrow_t &) noexcept {
  release_aligned(memory);
}
void operator delete[](void *memory, std::align_val_t, const std::nothrow_t &) noexcept {
  release_aligned(memory);
}

// The guard of a local static: its first byte is set once the object is
// made, its second while the object is being made. The board has one thread,
// so an object that is being made when its guard is acquired again is being
// made recursively, which the language forbids.
namespace {
enum guard_byte { GUARD_MADE, GUARD_BUSY };

uint8_t *guard_bytes(int64_t *guard) { return reinterpret_cast<uint8_t *>(guard); }
}  // namespace

extern "C" {

void __cxa_pure_virtual() { fail("kiln: pure virtual function called\n"); }
void __cxa_deleted_virtual() { fail("kiln: deleted virtual function called\n"); }

int __cxa_guard_acquire(int64_t *guard) {
  uint8_t *bytes = guard_bytes(guard);
  if (bytes[GUARD_MADE])
    return 0;
  if (bytes[GUARD_BUSY])
    fail("kiln: a local static is initialized recursively\n");
  bytes[GUARD_BUSY] = 1;
  return 1;
}

void __cxa_guard_release(int64_t *guard) {
  uint8_t *bytes = guard_bytes(guard);
  bytes[GUARD_BUSY] = 0;
  bytes[GUARD_MADE] = 1;
}

void __cxa_guard_abort(int64_t *guard) { guard_bytes(guard)[GUARD_BUSY] = 0; }
}
