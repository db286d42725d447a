/* crt0.o: the entry of a program for the generic EABI board (no board
   option). The loader, here the emulator, has loaded and cleared the
   program's memory and starts it as a kernel would: r1 points at argc,
   followed by the argv pointers, a null, the environment pointers and a
   null. _start makes the first stack frame and hands the rest to
   __kiln_start (libkiln.a). */
#include "entry.h"

	.section .text._start,"ax",@progbits
	.globl _start
	.type _start,@function
_start:
	KILN_ENTRY_ARGUMENTS
	KILN_FIRST_FRAME
	bl __kiln_start
	trap
	.size _start, .-_start

/* The stack need not be executable. */
	.section .note.GNU-stack,"",@progbits
