// Fuzzes specs-file parsing: the input is written to a file and read as a
// user specs file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "driver/compilers.h"
#include "driver/specs.h"
#include "fuzz-harness.h"
#include "options/opts.h"

namespace {

// The file that holds each input; a fixed array, so that it outlives every
// object that the clean-up at exit might otherwise find destroyed.
char specs_path[64];

void remove_specs_file() { unlink(specs_path); }

const char *specs_file() {
  static const bool named = [] {
    std::snprintf(specs_path, sizeof specs_path, "/tmp/kiln-fuzz-specs-%d", int(getpid()));
    return std::atexit(remove_specs_file) == 0;
  }();
  return named ? specs_path : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = specs_file();
  FILE *f = path ? std::fopen(path, "wb") : nullptr;
  if (!f)
    return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  fuzz::run_once([&] {
    const kiln_options options{};
    init_compilers();
    clear_specs();
    init_spec(options);
    read_specs(path, false, true, options);
  });
  return 0;
}
