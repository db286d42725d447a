// A store of texts that live until the process ends. Decoding and the driver
// hand out `const char *` views of texts they build; the store keeps each
// text at a fixed address, so those views never dangle.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

namespace host {

class string_store {
 public:
  // A stable copy of `text`.
  const char *save(std::string_view text) { return texts_.emplace_back(text).c_str(); }

  // A stable copy of the concatenation of `pieces`.
  const char *concat(std::initializer_list<std::string_view> pieces) {
    std::string &text = texts_.emplace_back();
    for (std::string_view piece : pieces)
      text.append(piece);
    return text.c_str();
  }

  // Drops every text at once. Only for a caller that knows no view handed
  // out so far is still used: a fuzz target between two runs.
  void clear() { texts_.clear(); }

 private:
  std::deque<std::string> texts_;  // a deque never moves its elements
};

}  // namespace host
