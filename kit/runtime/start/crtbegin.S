/* crtbegin.o: what comes before every object of the program. Its word of
   .tdata, retained ("R") even when the link collects unused sections,
   makes sure the program has that section, so that the initial image of
   the thread-local data starts at __tdata_start, which the linker script
   defines, and is aligned for any thread-local variable up to 16 bytes;
   crtend.o marks where the image ends. It also defines
   __dso_handle, the handle that C++ destructors are registered under. */

	.section .tdata,"awTR",@progbits
	.p2align 4
	.long 0

	.data
	.p2align 2
	.globl __dso_handle
	.hidden __dso_handle
	.type __dso_handle,@object
__dso_handle:
	.long 0
	.size __dso_handle, 4

/* The stack need not be executable. */
	.section .note.GNU-stack,"",@progbits
