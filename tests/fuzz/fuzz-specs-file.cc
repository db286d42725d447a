// Fuzzes specs-file parsing: the input is written to a file and read as a
// user specs file; an error in it is an ordinary result.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "diagnostics/diagnostic.h"
#include "driver/compilers.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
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
  // Reading a specs file gives its errors back, so nothing here may end the
  // process: a fatal exit is a fault the fuzzer reports.
  fuzz::reset_per_run_state();
  diagnostic_initialize(global_dc, 0);
  const kiln_options options{};
  compiler_table compilers;
  compilers.reset_to_builtin();
  spec_set specs;
  init_spec(specs, options);
  search_paths paths;
  const multilib_selection multilib;
  (void)read_specs({specs, compilers, paths, multilib, options}, path, false, true);
  return 0;
}
