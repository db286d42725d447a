/* What the two entry files (crt0.S, crtmain.S) share: reading the
   arguments that the emulator leaves on the stack, and the first frame. */

/* r3 = argc, r4 = argv, r5 = envp (just after argv's null). */
#define KILN_ENTRY_ARGUMENTS \
	lwz 3, 0(1); \
	addi 4, 1, 4; \
	slwi 5, 3, 2; \
	add 5, 4, 5; \
	addi 5, 5, 4

/* A 16-byte aligned stack whose first frame ends the back chain, and a
   null return address for debuggers. */
#define KILN_FIRST_FRAME \
	clrrwi 1, 1, 4; \
	li 0, 0; \
	stwu 1, -16(1); \
	stw 0, 0(1); \
	mtlr 0
