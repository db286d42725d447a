// Prints choose_tmpdir() on one line and, when a suffix is given as the only
// argument, the name that make_temp_file creates with it on the next.
#include <cstdio>

#include "host/make-temp-file.h"

int main(int argc, char **argv) {
  std::printf("%s\n", host::choose_tmpdir());
  if (argc > 1)
    std::printf("%s\n", host::make_temp_file(argv[1]).c_str());
  return 0;
}
