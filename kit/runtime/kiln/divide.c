/* 64-bit division for the 32-bit PowerPC, which divides 32-bit numbers
   only: the compilers call these for every 64-bit / and %. They use 32-bit
   division, shifts and subtraction alone, so they never call themselves. */

typedef unsigned long long u64;
typedef long long s64;

/* The quotient of n / d; the remainder goes to *remainder. A zero divisor
   traps, as the hardware's 32-bit division gives no useful result either. */
static u64 divide(u64 n, u64 d, u64 *remainder) {
  if (d == 0)
    __builtin_trap();
  if ((n >> 32) == 0 && (d >> 32) == 0) {
    unsigned a = (unsigned)n, b = (unsigned)d;
    *remainder = a % b;
    return a / b;
  }
  u64 quotient = 0, rest = 0;
  for (int bit = 63; bit >= 0; --bit) {
    rest = (rest << 1) | ((n >> bit) & 1);
    if (rest >= d) {
      rest -= d;
      quotient |= 1ULL << bit;
    }
  }
  *remainder = rest;
  return quotient;
}

static u64 magnitude(s64 value) { return value < 0 ? -(u64)value : (u64)value; }

u64 __udivdi3(u64 n, u64 d) {
  u64 rest;
  return divide(n, d, &rest);
}

u64 __umoddi3(u64 n, u64 d) {
  u64 rest;
  divide(n, d, &rest);
  return rest;
}

s64 __divdi3(s64 n, s64 d) {
  u64 rest;
  u64 quotient = divide(magnitude(n), magnitude(d), &rest);
  return (n < 0) != (d < 0) ? -(s64)quotient : (s64)quotient;
}

s64 __moddi3(s64 n, s64 d) {
  u64 rest;
  divide(magnitude(n), magnitude(d), &rest);
  return n < 0 ? -(s64)rest : (s64)rest;
}
