/* The library of the toolchain-file test project. */
long long tally(int from, int to);
