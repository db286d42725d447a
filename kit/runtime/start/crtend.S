/* crtend.o: what comes after every object of the program. Its two
   thread-local labels end the initial image of the thread-local data:
   __kiln_tdata_end the initialized part (.tdata), __kiln_tls_end the whole
   (.tbss follows .tdata). Its own .tbss word keeps that section from being
   empty. */

	.section .tdata,"awT",@progbits
	.globl __kiln_tdata_end
	.hidden __kiln_tdata_end
__kiln_tdata_end:

	.section .tbss,"awT",@nobits
	.p2align 2
	.space 4
	.globl __kiln_tls_end
	.hidden __kiln_tls_end
__kiln_tls_end:

/* The stack need not be executable. */
	.section .note.GNU-stack,"",@progbits
