// What a user may type, drawn from the option table: the nearest spelling to
// a slip of the keyboard ("-Wal" is near "-Wall"), and every spelling that
// starts with a prefix (for shell completion). Both offer the same spellings:
// those of rows that the driver or a compiler proper of the toolchain accepts,
// with their "no-" forms, the enumerated values of joined rows, and the
// argument as typed after a joined "=" row. Nothing here runs while a
// command line is decoded; a suggestion is looked for only when an error is
// about to be reported.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "options/options.h"

// The edit distance of `a` and `b`: the fewest insertions, deletions,
// substitutions and swaps of neighbouring characters that turn one into the
// other; any value above `limit` is given as limit + 1.
unsigned edit_distance(std::string_view a, std::string_view b, unsigned limit);

// The largest edit distance at which a candidate still reads as what was
// meant by `typed`: none for one or two characters, and growing with the
// length to at most three. Leading dashes do not count.
unsigned suggestion_limit(std::string_view typed);

// Chooses the candidate nearest to a typed text among those offered one at a
// time: the smallest edit distance within the limit, then the longest common
// start with the typed text, then the first offered. The typed text itself is
// never its own suggestion.
class closest_match {
 public:
  explicit closest_match(std::string_view typed);
  void consider(std::string_view candidate);
  // The chosen candidate, or the empty text when none was near enough.
  const std::string &best() const { return best_; }

 private:
  // A quick test that rules out most candidates before the edit distance.
  bool too_different(std::string_view candidate);

  std::string_view typed_;
  std::array<int, 256> character_counts_{};  // of the typed text
  unsigned limit_;
  unsigned best_distance_;
  size_t best_common_start_ = 0;
  std::string best_;
};

// Whether the driver or a compiler proper accepts row `index`: not a row the
// driver rejects, not disabled, not one dropped without effect, and, for a
// row of languages only, one of `compiler_languages` (a mask of language
// bits, those the toolchain has a compiler proper for).
bool option_is_offered(unsigned index, unsigned compiler_languages);

// The offered spelling nearest to the option text `typed` (the whole
// argument, leading dash included), or the empty text.
std::string suggest_option(std::string_view typed, unsigned compiler_languages);

// The text of `e` nearest to `argument` among those allowed under
// `lang_mask`, or the empty text.
std::string suggest_enum_argument(const cl_enum_descriptor &e, std::string_view argument,
                                  unsigned lang_mask);

// The word of `words` nearest to `typed`, or the empty text.
std::string suggest_word(std::string_view typed, const std::vector<std::string> &words);

// The values a separate argument of row `index` may take (for "-x", the
// languages); empty for a row whose argument is free.
using separate_values_fn = std::function<std::vector<std::string>(unsigned index)>;

// Every completion of `prefix`, sorted and without repeats: the offered
// spellings that start with it, and once it reaches past the spelling of an
// enumerated joined row, that spelling with each of its values that still
// matches. A prefix of an option, a blank and a partial argument ("-x c")
// completes the argument alone, from `separate_values`.
std::vector<std::string> complete_option(std::string_view prefix, unsigned compiler_languages,
                                         const separate_values_fn &separate_values);
