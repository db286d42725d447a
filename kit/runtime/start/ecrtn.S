/* ecrtn.o: the epilogues of _init and _fini (ecrti.o opens them). */

	.section .init,"ax",@progbits
	lwz 0, 20(1)
	mtlr 0
	addi 1, 1, 16
	blr

	.section .fini,"ax",@progbits
	lwz 0, 20(1)
	mtlr 0
	addi 1, 1, 16
	blr

/* The stack need not be executable. */
	.section .note.GNU-stack,"",@progbits
