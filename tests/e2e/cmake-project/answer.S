/* The board's answer, chosen by the preprocessor with the board's macros:
   1 on the Wii-class board, 2 on the GameCube-class boards, 0 elsewhere. */
#if defined(HW_RVL)
#define ANSWER 1
#elif defined(HW_DOL)
#define ANSWER 2
#else
#define ANSWER 0
#endif
	.section .text.answer,"ax",@progbits
	.globl answer
	.type answer,@function
answer:
	li 3, ANSWER
	blr
	.size answer, .-answer
	.section .note.GNU-stack,"",@progbits
