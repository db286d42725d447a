/*
 * Sums the integers from `from` to `to` inclusive; 0 if `from` exceeds `to`.
 */
#include "tally.h"

long long tally(int from, int to) {
  long long sum = 0;
  for (int n = from; n <= to; ++n)
    sum += n;
  return sum;
}
