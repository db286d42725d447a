/* The system calls of the emulator board: the PowerPC Linux system-call
   convention that qemu-ppc carries out (call number in r0, arguments from
   r3, the `sc` instruction; on failure the summary-overflow bit of CR0 is
   set and r3 holds the error number). On a real console these would be
   the board's own services; this is what makes the kit a test board. */

#define SYS_exit 1
#define SYS_write 4
#define SYS_exit_group 234

/* ssize_t write(int fd, const void *buffer, size_t length) */
	.section .text.write,"ax",@progbits
	.p2align 2
	.globl write
	.type write,@function
write:
	li 0, SYS_write
	sc
	bnslr
	b __kiln_syscall_error
	.size write, .-write

/* void _exit(int status): ends the program; it never returns. */
	.section .text._exit,"ax",@progbits
	.p2align 2
	.globl _exit
	.type _exit,@function
_exit:
	mr 31, 3
1:	mr 3, 31
	li 0, SYS_exit_group
	sc
	mr 3, 31
	li 0, SYS_exit
	sc
	b 1b
	.size _exit, .-_exit

/* The stack need not be executable. */
	.section .note.GNU-stack,"",@progbits
