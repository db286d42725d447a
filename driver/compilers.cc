#include "driver/compilers.h"

#include <cstring>

#include "diagnostics/diagnostic.h"

std::deque<compiler_entry> compilers;

void init_compilers() {
  compilers.assign(default_compilers, default_compilers + n_default_compilers);
}

compiler_spec_kind spec_kind(const compiler_entry &row) {
  switch (row.spec_text[0]) {
    case LANGUAGE_MARK:
      return COMPILER_FORWARD;
    case NOT_INSTALLED_MARK:
      return COMPILER_NOT_INSTALLED;
    default:
      return COMPILER_COMMANDS;
  }
}

bool key_names_language(const compiler_entry &row, const char *language) {
  return row.key[0] == LANGUAGE_MARK && std::strcmp(marked_language(row.key), language) == 0;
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
  if (is_linker_input_language(language))
    return nullptr;
  if (language) {
    for (size_t i = compilers.size(); i-- > 0;)
      if (key_names_language(compilers[i], language))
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
  if (spec_kind(*found) == COMPILER_FORWARD)
    return lookup_compiler(nullptr, 0, marked_language(found->spec_text));
  return found;
}
