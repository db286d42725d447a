/*
 * Finds the row of the compiler table that handles an input, and derives from the rows which
 * languages -x accepts and which option languages apply. Row searches in lookup run from last to
 * first, so appended rows override built-in ones. Lookup goes by language or by suffix, and a
 * suffix row that forwards leads to a second lookup by language. The result points into the
 * table's own rows.
 */
#include "driver/compilers.h"

#include <algorithm>
#include <cstring>

#include "diagnostics/diagnostic.h"
#include "options/options.h"
#include "options/opts-suggest.h"

// Replaces the rows, so pointers from earlier lookups are no longer valid, whereas appending to
// the deque keeps them.
void compiler_table::reset_to_builtin() {
  rows.assign(default_compilers, default_compilers + n_default_compilers);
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

// A forwarding row counts, as only the '#' mark disqualifies a language; suffix and "-" rows do
// not.
bool has_compiler_proper(const compiler_entry &entry) {
  return entry.key[0] == LANGUAGE_MARK && spec_kind(entry) != COMPILER_NOT_INSTALLED;
}

// The option-table language of each language name of the compiler table
// whose options the table lists; names not here bring no options.
struct option_language {
  const char *compiler_language;
  const char *option_language;
};
constexpr option_language languages_with_options[] = {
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

// The strict comparison leaves at least one character before the suffix: "x.d" matches ".d", but a
// file called just ".d" does not.
bool ends_with(const char *name, size_t length, const char *key) {
  size_t key_length = std::strlen(key);
  return key_length < length && std::memcmp(name + length - key_length, key, key_length) == 0;
}

// Lowers the name's letters only, so key ".d" takes X.D, while a key ".C" is refused at its
// capital even for x.C, which the exact match finds.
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

std::vector<std::string> compiler_table::language_names() const {
  std::vector<std::string> names;
  for (const compiler_entry &entry : rows)
    if (has_compiler_proper(entry) &&
        std::find(names.begin(), names.end(), entry.key + 1) == names.end())
      names.emplace_back(entry.key + 1);
  names.emplace_back("none");
  return names;
}

unsigned compiler_table::option_languages() const {
  unsigned mask = 0;
  for (const compiler_entry &entry : rows)
    if (has_compiler_proper(entry))
      for (const option_language &l : languages_with_options)
        if (std::strcmp(entry.key + 1, l.compiler_language) == 0)
          mask |= language_bit(l.option_language);
  return mask;
}

const compiler_entry *compiler_table::lookup(const char *name, size_t length, const char *language,
                                             unknown_language unknown) const {
  if (is_linker_input_language(language))
    return nullptr;
  if (language) {
    for (size_t i = rows.size(); i-- > 0;)
      if (key_names_language(rows[i], language))
        return &rows[i];
    if (unknown == unknown_language::quiet)
      return nullptr;
    std::string suggestion = suggest_word(language, language_names());
    if (suggestion.empty())
      error("language %s not recognized", language);
    else
      error("language %s not recognized; did you mean %qs?", language, suggestion.c_str());
    return nullptr;
  }
  // Compared as a string, so a name given without a language must be non-null and terminated.
  bool standard_input = std::strcmp(name, "-") == 0;
  const compiler_entry *found = nullptr;
  // The exact pass covers all rows before case is ignored, so with rows ".C" and ".c" the file x.C
  // finds ".C" even if ".c" comes later.
  for (auto matches : {ends_with, ends_with_ignoring_case}) {
    for (size_t i = rows.size(); i-- > 0 && !found;)
      if ((standard_input && std::strcmp(rows[i].key, "-") == 0) ||
          matches(name, length, rows[i].key))
        found = &rows[i];
    if (found)
      break;
  }
  if (!found)
    return nullptr;
  // Forwards one step: the language branch returns its row as it is, even if that row forwards
  // again. The null name is not read there.
  if (spec_kind(*found) == COMPILER_FORWARD)
    return lookup(nullptr, 0, marked_language(found->spec_text), unknown);
  return found;
}
