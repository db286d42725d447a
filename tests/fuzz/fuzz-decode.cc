// Fuzzes option decoding and pruning: the input, split at NUL bytes, is an
// argument vector decoded for the driver and for a compiler proper.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "options/opts-decode.h"
#include "tests/fuzz/fuzz-harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::reset_per_run_state();
  std::vector<std::string> args{"kiln"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += char(data[i]);
    }
  }
  args.push_back(current);
  std::vector<const char *> argv;
  for (const std::string &arg : args)
    argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  for (unsigned mask : {CLASS_DRIVER, CLASS_COMMON | 0x20u /* D */})
    decode_cmdline_options_to_array(unsigned(args.size()), argv.data(), mask);
  return 0;
}
