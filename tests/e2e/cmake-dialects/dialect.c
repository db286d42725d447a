/* Exits with 0 when compiled as C of the standard DIALECT (90, 99, 11, 17),
   with GNU extensions exactly when EXTENSIONS is 1. */
#if DIALECT == 90
#define EXPECTED 0L
#elif DIALECT == 99
#define EXPECTED 199901L
#elif DIALECT == 11
#define EXPECTED 201112L
#else
#define EXPECTED 201710L
#endif

#ifdef __STDC_VERSION__
#define VERSION __STDC_VERSION__
#else
#define VERSION 0L
#endif

#ifdef __STRICT_ANSI__
#define STRICT 1
#else
#define STRICT 0
#endif

int main(void) {
  return (VERSION != EXPECTED) + 2 * (STRICT == EXTENSIONS);
}
