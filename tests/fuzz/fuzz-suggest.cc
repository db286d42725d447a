// Fuzzes suggestions and completions: the input is a typed option text, for
// which the nearest spelling and the nearest CPU are looked for, and a
// prefix to complete (one with a blank completes a separate argument).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "options/opts-suggest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  for (unsigned languages : {0u, unsigned(LANG_ALL)}) {
    suggest_option(text, languages);
    complete_option(text, languages, [](unsigned) {
      return std::vector<std::string>{"c", "c++", "d", "none"};
    });
  }
  suggest_enum_argument(cl_enums[7], text, CLASS_DRIVER);
  return 0;
}
