// Helpers shared by the option tests: finding a row by its spelling, decoding
// an argument list written as a braced list, and reading the parts of a
// decoded record as standard strings so that tests compare them directly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/options.h"
#include "options/opts-decode.h"

namespace option_test {

// The index of the row spelled `spelling`; a failure (and OPTION_NONE) when
// the table has no such row.
inline unsigned row_of(std::string_view spelling) {
  static const std::map<std::string_view, unsigned> index = [] {
    std::map<std::string_view, unsigned> rows;
    for (unsigned i = 0; i < cl_options_count; ++i)
      rows.emplace(cl_options[i].spelling, i);
    return rows;
  }();
  auto it = index.find(spelling);
  if (it == index.end()) {
    ADD_FAILURE() << "no row " << spelling;
    return OPTION_NONE;
  }
  return it->second;
}

inline const cl_option &row(std::string_view spelling) { return cl_options[row_of(spelling)]; }

// The spelling of a row, or the name of a special index.
inline std::string index_name(unsigned index) {
  if (index < cl_options_count)
    return cl_options[index].spelling;
  switch (index) {
    case OPTION_NONE:
      return "OPTION_NONE";
    case OPTION_UNKNOWN:
      return "OPTION_UNKNOWN";
    case OPTION_IGNORE:
      return "OPTION_IGNORE";
    case OPTION_PROGRAM_NAME:
      return "OPTION_PROGRAM_NAME";
    case OPTION_INPUT_FILE:
      return "OPTION_INPUT_FILE";
  }
  return "index " + std::to_string(index);
}

inline std::optional<std::string> text(const char *s) {
  return s ? std::optional<std::string>(s) : std::nullopt;
}

inline std::vector<std::string> canonical(const cl_decoded_option &d) {
  std::vector<std::string> form;
  for (unsigned i = 0; i < 4 && d.canonical_form[i]; ++i)
    form.push_back(d.canonical_form[i]);
  return form;
}

// Decodes the option at the start of `elements` (given without the null
// terminator, which is added here).
struct decoded_one {
  cl_decoded_option option;
  unsigned used;
};
inline decoded_one decode(std::vector<const char *> elements, unsigned lang_mask) {
  elements.push_back(nullptr);
  decoded_one result{};
  result.used = decode_cmdline_option(elements.data(), lang_mask, &result.option);
  return result;
}

// Decodes a whole command line; "kiln" is prepended as argv[0].
inline std::vector<cl_decoded_option> decode_line(std::vector<const char *> elements,
                                                  unsigned lang_mask) {
  elements.insert(elements.begin(), "kiln");
  unsigned argc = unsigned(elements.size());
  elements.push_back(nullptr);
  return decode_cmdline_options_to_array(argc, elements.data(), lang_mask);
}

// The typed texts of the records after the program name.
inline std::vector<std::string> typed_texts(const std::vector<cl_decoded_option> &decoded) {
  std::vector<std::string> texts;
  for (size_t i = 1; i < decoded.size(); ++i)
    texts.push_back(decoded[i].typed_text);
  return texts;
}

}  // namespace option_test
