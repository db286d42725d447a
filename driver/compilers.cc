#include "driver/compilers.h"

#include <cstring>

#include "diagnostics/diagnostic.h"

std::deque<compiler_entry> compilers;

void init_compilers() {
  compilers.assign(default_compilers, default_compilers + n_default_compilers);
}

namespace {

bool ends_with(const char *name, size_t length, const char *key) {
  size_t key_length = std::strlen(key);
  return key_length < length && std::memcmp(name + length - key_length, key, key_length) == 0;
}

bool ends_with_ignoring_case(const char *name, size_t length, const char *key) {
  size_t key_length = std::strlen(key);
  if (key_length >= length)
    return false;
  for (size_t i = 0; i < key_length; ++i) {
    char k = key[i];
    if (k >= 'A' && k <= 'Z')
      return false;  // keys with capitals match their own case only
    char n = name[length - key_length + i];
    if (n >= 'A' && n <= 'Z')
      n = char(n - 'A' + 'a');
    if (n != k)
      return false;
  }
  return true;
}

}  // namespace

const compiler_entry *lookup_compiler(const char *name, size_t length, const char *language) {
  if (language && language[0] == '*')
    return nullptr;
  if (language) {
    for (size_t i = compilers.size(); i-- > 0;)
      if (compilers[i].key[0] == '@' && std::strcmp(compilers[i].key + 1, language) == 0)
        return &compilers[i];
    error("language %s not recognized", language);
    return nullptr;
  }
  bool standard_input = std::strcmp(name, "-") == 0;
  const compiler_entry *found = nullptr;
  for (auto matches : {ends_with, ends_with_ignoring_case}) {
    for (size_t i = compilers.size(); i-- > 0 && !found;)
      if ((standard_input && std::strcmp(compilers[i].key, "-") == 0) ||
          matches(name, length, compilers[i].key))
        found = &compilers[i];
    if (found)
      break;
  }
  if (!found)
    return nullptr;
  if (found->spec_text[0] == '@')
    return lookup_compiler(nullptr, 0, found->spec_text + 1);
  return found;
}
