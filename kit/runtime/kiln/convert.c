/* Conversions between 64-bit integers and floating point, which the 32-bit
   PowerPC has no instructions for: the compilers call these. They work
   with 32-bit halves, whose conversions the compilers do inline, and round
   as the hardware would (to nearest for integer to floating point,
   toward zero for floating point to integer). */

typedef unsigned long long u64;
typedef long long s64;

static const double two_to_32 = 4294967296.0;

/* high * 2^32 is exact and so is low, so the sum rounds only once. */
double __floatundidf(u64 a) {
  return (double)(unsigned)(a >> 32) * two_to_32 + (double)(unsigned)a;
}

double __floatdidf(s64 a) {
  return (double)(int)(a >> 32) * two_to_32 + (double)(unsigned)a;
}

/* A value of more than 53 significant bits is first cut to 53, keeping a
   set bit for what was cut (a sticky bit far below a float's last bit), so
   that the double is exact and only the conversion to float rounds. */
float __floatundisf(u64 a) {
  if (a >> 53) {
    u64 cut = a & 0x7ffULL;
    a = (a & ~0x7ffULL) | (cut ? 0x800ULL : 0);
  }
  return (float)__floatundidf(a);
}

float __floatdisf(s64 a) {
  return a < 0 ? -__floatundisf(-(u64)a) : __floatundisf((u64)a);
}

/* x / 2^32 is exact, so its truncation is the high half, and the rest is
   exact too. Values out of range have no defined result. */
u64 __fixunsdfdi(double x) {
  if (!(x >= 1.0))
    return 0;
  unsigned high = (unsigned)(x / two_to_32);
  unsigned low = (unsigned)(x - (double)high * two_to_32);
  return ((u64)high << 32) | low;
}

s64 __fixdfdi(double x) {
  return x < 0 ? -(s64)__fixunsdfdi(-x) : (s64)__fixunsdfdi(x);
}

u64 __fixunssfdi(float x) { return __fixunsdfdi(x); }

s64 __fixsfdi(float x) { return __fixdfdi(x); }
