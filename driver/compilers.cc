#include "driver/compilers.h"

std::deque<compiler_entry> compilers;

void init_compilers() {
  compilers.assign(default_compilers, default_compilers + n_default_compilers);
}
