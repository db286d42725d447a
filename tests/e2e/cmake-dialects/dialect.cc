// Exits with 0 when compiled as C++ of the standard DIALECT (98, 11, 14, 17,
// 20), with GNU extensions exactly when EXTENSIONS is 1.
#if DIALECT == 98
#define EXPECTED 199711L
#elif DIALECT == 11
#define EXPECTED 201103L
#elif DIALECT == 14
#define EXPECTED 201402L
#elif DIALECT == 17
#define EXPECTED 201703L
#else
#define EXPECTED 202002L
#endif

#ifdef __STRICT_ANSI__
#define STRICT 1
#else
#define STRICT 0
#endif

int main() { return (__cplusplus != EXPECTED) + 2 * (STRICT == EXTENSIONS); }
