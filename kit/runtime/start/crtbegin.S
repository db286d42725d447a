/* crtbegin.o: what comes before every object of the program. It opens the
   initial image of the thread-local data (.tdata, then .tbss): linked
   before all other objects, its word is the first of the image, so
   __kiln_tls_begin is where the image starts. crtend.o closes it. It also
   defines __dso_handle, the handle that C++ destructors are registered
   under. */

	.section .tdata,"awT",@progbits
	.p2align 4
	.globl __kiln_tls_begin
	.hidden __kiln_tls_begin
__kiln_tls_begin:
	.long 0

	.data
	.p2align 2
	.globl __dso_handle
	.hidden __dso_handle
	.type __dso_handle,@object
__dso_handle:
	.long 0
	.size __dso_handle, 4
