// The C++ program of the toolchain-file test project: a virtual call, the
// board's answer from preprocessed assembler, plain assembler and the C
// library.
#include <stdio.h>

extern "C" {
#include "tally.h"
int answer(void);
int twice(int n);
}

namespace {
struct Source {
  virtual ~Source() = default;
  virtual int value() const = 0;
};
struct Twice : Source {
  int value() const override { return twice(21); }
};
}  // namespace

int main() {
  Source *source = new Twice;
  printf("answer %d, twice %d, tally %lld\n", answer(), source->value(), tally(1, 10));
  delete source;
  return 0;
}
