/* ecrti.o: the prologues of _init and _fini. The .init and .fini sections
   of every object linked between ecrti.o and ecrtn.o become the bodies of
   these two functions; ecrtn.o closes them. __kiln_start calls _init
   before main and _fini after the exit handlers. */

	.section .init,"ax",@progbits
	.p2align 2
	.globl _init
	.type _init,@function
_init:
	stwu 1, -16(1)
	mflr 0
	stw 0, 20(1)

	.section .fini,"ax",@progbits
	.p2align 2
	.globl _fini
	.type _fini,@function
_fini:
	stwu 1, -16(1)
	mflr 0
	stw 0, 20(1)

/* The stack need not be executable. */
	.section .note.GNU-stack,"",@progbits
