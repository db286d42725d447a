/* crtmain.o: the entry of a program for the console boards (-mpux, -mvgc,
   -mgcbios, -mrvl). A console's loader copies the program into memory but
   leaves the uninitialized data as it finds it, so _start clears it first
   (from __bss_start to _end, which the board's linker script defines) and
   points r13 at the small-data area (_SDA_BASE_) as the EABI asks. On the
   emulator, r1, argc and argv come as for crt0.o; the rest is the same. */
#include "entry.h"

	.section .text._start,"ax",@progbits
	.globl _start
	.type _start,@function
_start:
	KILN_ENTRY_ARGUMENTS
	/* Clear [__bss_start, _end) a word at a time; both are word aligned. */
	lis 6, __bss_start@ha
	addi 6, 6, __bss_start@l
	lis 7, _end@ha
	addi 7, 7, _end@l
	li 0, 0
	b 2f
1:	stw 0, 0(6)
	addi 6, 6, 4
2:	cmplw 6, 7
	blt 1b
	lis 13, _SDA_BASE_@ha
	addi 13, 13, _SDA_BASE_@l
	KILN_FIRST_FRAME
	bl __kiln_start
	trap
	.size _start, .-_start

/* The stack need not be executable. */
	.section .note.GNU-stack,"",@progbits
