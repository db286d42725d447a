// A store of texts that live until the process ends. Decoding and the driver
// hand out `const char *` views of texts they build; the store keeps each
// text at a fixed address, so those views never dangle.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace host {

class string_store {
 public:
  // A stable copy of `text`.
  const char *save(std::string_view text) { return concat({text}); }

  // A stable copy of the concatenation of `pieces`.
  const char *concat(std::initializer_list<std::string_view> pieces) {
    size_t size = 0;
    for (std::string_view piece : pieces)
      size += piece.size();
    char *text = allocate(size + 1);
    char *end = text;
    for (std::string_view piece : pieces)
      if (!piece.empty()) {
        std::memcpy(end, piece.data(), piece.size());
        end += piece.size();
      }
    *end = '\0';
    return text;
  }

  // Drops every text at once. Only for a caller that knows no view handed
  // out so far is still used: a fuzz target between two runs.
  void clear() {
    blocks_.clear();
    long_texts_.clear();
    next_ = nullptr;
    left_ = 0;
  }

 private:
  // Texts are packed into blocks, so that a long command line costs a few
  // allocations, made and freed at once, rather than one per text.
  static constexpr size_t block_size = 64 * 1024;

  char *allocate(size_t size) {
    if (size > block_size / 4)  // a long text has a block of its own
      return long_texts_.emplace_back(new char[size]).get();
    if (size > left_) {
      next_ = blocks_.emplace_back(new char[block_size]).get();
      left_ = block_size;
    }
    char *text = next_;
    next_ += size;
    left_ -= size;
    return text;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::unique_ptr<char[]>> long_texts_;
  char *next_ = nullptr;  // the free part of the last block
  size_t left_ = 0;
};

}  // namespace host
