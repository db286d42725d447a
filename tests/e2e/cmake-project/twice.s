# twice(n): 2 * n, in plain assembler.
	.section .text.twice,"ax",@progbits
	.globl twice
	.type twice,@function
twice:
	add 3, 3, 3
	blr
	.size twice, .-twice
	.section .note.GNU-stack,"",@progbits
