/* The example's C side: which board the C macros of the board option name,
   and one line of the report. */
#include <stdio.h>

const char *board_name(void) {
#if defined(HW_RVL)
  return "Wii-class (HW_RVL)";
#elif defined(HW_DOL)
  return "GameCube-class (HW_DOL)";
#else
  return "generic EABI";
#endif
}

void board_report(const char *what, long long value) {
  printf("  %-20s %8lld\n", what, value);
}
