// Helpers for checking the exact text that diagnostics write: regular
// expressions for death tests that match one text and nothing else, and the
// bug-report request that ends every internal error.
#pragma once

#include <string>
#include <string_view>

#include "configuration.h"

namespace diagnostics_test {

inline const std::string bug_report_request =
    "Please submit a full bug report,\n"
    "with preprocessed source if appropriate.\n"
    "See " KILN_BUGURL " for instructions.\n";

// `text` with every character that is special in an extended regular
// expression escaped.
inline std::string regex_escape(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos)
      escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// A regular expression matching exactly `text`.
inline std::string exactly(std::string_view text) { return "^" + regex_escape(text) + "$"; }

// A regular expression matching exactly `before`, a line number, `after`.
inline std::string exactly_with_line(std::string_view before, std::string_view after) {
  return "^" + regex_escape(before) + "[0-9]+" + regex_escape(after) + "$";
}

}  // namespace diagnostics_test
