// Fuzzes specs-file parsing: the input is written to a file and read as a
// user specs file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/compilers.h"
#include "driver/specs.h"
#include "fuzz-harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = "/tmp/kiln-fuzz-specs-" + std::to_string(getpid());
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  fuzz::run_once([&] {
    init_compilers();
    clear_specs();
    init_spec();
    read_specs(path.c_str(), false, true);
  });
  return 0;
}
