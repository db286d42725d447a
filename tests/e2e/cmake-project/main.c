/*
 * Prints a board name chosen at compile time by HW_RVL, then a tally.
 */
#include <stdio.h>

#include "tally.h"

int main(void) {
#ifdef HW_RVL
  const char *board = "Wii-class";
#else
  const char *board = "other";
#endif
  printf("%s: tally of 1..10 is %lld\n", board, tally(1, 10));
  return 0;
}
