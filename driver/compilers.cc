#include "driver/compilers.h"

#include <algorithm>
#include <cstring>

#include "options/options.h"

std::deque<compiler_entry> compilers;

void init_compilers() {
  compilers.assign(default_compilers, default_compilers + n_default_compilers);
}

namespace {

bool has_compiler_proper(const compiler_entry &entry) {
  return entry.key[0] == '@' && entry.spec_text[0] != '#';
}

// The option-table language of each language name of the compiler table
// whose options the table lists; names not here bring no options.
struct option_language {
  const char *compiler_language;
  const char *option_language;
};
constexpr option_language option_languages[] = {
    {"c", "C"},
    {"c-header", "C"},
    {"cpp-output", "C"},
    {"c++", "C++"},
    {"c++-header", "C++"},
    {"c++-cpp-output", "C++"},
    {"d", "D"},
    {"lto", "LTO"},
    {"objective-c", "ObjC"},
    {"objective-c-header", "ObjC"},
    {"objective-c-cpp-output", "ObjC"},
    {"objc-cpp-output", "ObjC"},
    {"objective-c++", "ObjC++"},
    {"objective-c++-header", "ObjC++"},
    {"objective-c++-cpp-output", "ObjC++"},
};

unsigned language_bit(const char *option_language) {
  for (unsigned i = 0; i < cl_lang_count; ++i)
    if (std::strcmp(lang_names[i], option_language) == 0)
      return 1u << i;
  return 0;
}

}  // namespace

std::vector<std::string> compiler_language_names() {
  std::vector<std::string> names;
  for (const compiler_entry &entry : compilers)
    if (has_compiler_proper(entry) &&
        std::find(names.begin(), names.end(), entry.key + 1) == names.end())
      names.emplace_back(entry.key + 1);
  names.emplace_back("none");
  return names;
}

unsigned compiler_option_languages() {
  unsigned mask = 0;
  for (const compiler_entry &entry : compilers)
    if (has_compiler_proper(entry))
      for (const option_language &l : option_languages)
        if (std::strcmp(entry.key + 1, l.compiler_language) == 0)
          mask |= language_bit(l.option_language);
  return mask;
}
