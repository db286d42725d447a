/* __kiln_start: what every program runs between its entry (_start in
   crt0.o or crtmain.o) and main, and after main. It sets up the
   thread-local data of the one thread there is, runs the initializers, calls
   main and ends the program with exit, which runs the finalizers that
   __kiln_start registered. */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv, char **envp);

/* Bounds of the thread-local image (crtbegin.o, crtend.o). */
extern char __kiln_tls_begin[], __kiln_tdata_end[], __kiln_tls_end[];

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

static void run_finalizers(void) {
  for (kiln_hook *hook = __fini_array_end; hook != __fini_array_start;)
    (*--hook)();
  if (_fini)
    _fini();
}

void __kiln_start(int argc, char **argv, char **envp) {
  /* The thread's block: a copy of the image with .tbss cleared, in this
     frame, which lives as long as the program. */
  size_t size = (size_t)(__kiln_tls_end - __kiln_tls_begin);
  size_t image = (size_t)(__kiln_tdata_end - __kiln_tls_begin);
  char *block = __builtin_alloca_with_align(size, KILN_TLS_ALIGNMENT * 8);
  memcpy(block, __kiln_tls_begin, image);
  memset(block + image, 0, size - image);
  __asm__ volatile("addi 2, %0, %1" : : "b"(block), "i"(KILN_TP_OFFSET));

  if (_init)
    _init();
  for (kiln_hook *hook = __init_array_start; hook != __init_array_end; ++hook)
    (*hook)();
  atexit(run_finalizers);
  exit(main(argc, argv, envp));
}
