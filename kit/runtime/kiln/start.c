/* __kiln_start: what every program runs between its entry (_start in
   crt0.o or crtmain.o) and main, and after main. It sets up the
   thread-local data of the one thread there is, runs the initializers, calls
   main and ends the program with exit, which runs the finalizers that
   __kiln_start registered. */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv, char **envp);

/* The initial image of the thread-local data starts at __tdata_start (the
   linker script); crtend.o marks its ends with two thread-local labels. */
extern char __tdata_start[];

/* The initializer and finalizer arrays (the linker script defines their
   bounds) and the .init and .fini functions (ecrti.o, ecrtn.o), which a
   program linked without start files may lack. */
typedef void (*kiln_hook)(void);
extern kiln_hook __init_array_start[], __init_array_end[];
extern kiln_hook __fini_array_start[], __fini_array_end[];
extern void _init(void) __attribute__((weak));
extern void _fini(void) __attribute__((weak));

/* The PowerPC thread pointer (r2) points 0x7000 bytes past the start of
   the thread's block; the linker computes every thread-local offset so. */
enum { KILN_TP_OFFSET = 0x7000, KILN_TLS_ALIGNMENT = 16 };

/* How far into the thread's block a thread-local label lies: its offset
   from the thread pointer, which the linker computes, plus KILN_TP_OFFSET. */
#define KILN_TLS_OFFSET_OF(label)                                              \
  ({                                                                           \
    long offset;                                                               \
    __asm__("lis %0, " #label "@tprel@ha\n\taddi %0, %0, " #label "@tprel@l"    \
            : "=b"(offset));                                                   \
    (size_t)(offset + KILN_TP_OFFSET);                                         \
  })

static void run_finalizers(void) {
  for (kiln_hook *hook = __fini_array_end; hook != __fini_array_start;)
    (*--hook)();
  if (_fini)
    _fini();
}

void __kiln_start(int argc, char **argv, char **envp) {
  /* The thread's block: a copy of the image with .tbss cleared, in this
     frame, which lives as long as the program. */
  size_t size = KILN_TLS_OFFSET_OF(__kiln_tls_end);
  size_t image = KILN_TLS_OFFSET_OF(__kiln_tdata_end);
  char *block = __builtin_alloca_with_align(size, KILN_TLS_ALIGNMENT * 8);
  memcpy(block, __tdata_start, image);
  memset(block + image, 0, size - image);
  __asm__ volatile("addi 2, %0, %1" : : "b"(block), "i"(KILN_TP_OFFSET));

  if (_init)
    _init();
  for (kiln_hook *hook = __init_array_start; hook != __init_array_end; ++hook)
    (*hook)();
  atexit(run_finalizers);
  exit(main(argc, argv, envp));
}
