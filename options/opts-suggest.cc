/*
 * Matches typed text against candidate words, either by closeness or by prefix. A suggestion
 * builds one closest_match for the typed text, feeds it the candidates one by one and reads best()
 * at the end; a cheap test on lengths and character counts runs before the edit distance is
 * computed. Completion keeps no scores and collects the words that begin with the prefix. For
 * whole options both walk the table through for_each_offered_spelling, so a row that
 * option_is_offered refuses shows up in neither. No state outlives a call.
 */
#include "options/opts-suggest.h"

#include <algorithm>

#include "options/opts-decode.h"

unsigned edit_distance(std::string_view a, std::string_view b, unsigned limit) {
  size_t longer = std::max(a.size(), b.size()), shorter = std::min(a.size(), b.size());
  // The length difference is the least number of insertions needed, so beyond the limit the table
  // need not be built.
  if (longer - shorter > limit)
    return limit + 1;
  // Three rows of the optimal-string-alignment table: the one before the
  // previous (for swaps), the previous and the current.
  std::vector<unsigned> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  // Row zero: making the first j characters of `b` from nothing takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j)
    previous[j] = unsigned(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = unsigned(i);
    unsigned row_minimum = current[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      unsigned cost = a[i - 1] == b[j - 1] ? 0 : 1;
      unsigned d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // Two crossed neighbours count as one edit on top of the row two back: "ab" to "ba" gives
      // before[0] + 1 = 1, where substitutions alone would give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d = std::min(d, before[j - 2] + 1);
      current[j] = d;
      // A swap skips a row, yet the early exit below holds: row minimums rise by at most one per
      // row, so if this row is over the limit, the previous one is at least at it, and a swap from
      // there adds one more.
      row_minimum = std::min(row_minimum, d);
    }
    // No later row can come back under the limit.
    if (row_minimum > limit)
      return limit + 1;
    // The order matters: these two swaps make the previous row `before` and the current row
    // `previous`, leaving the oldest buffer to be overwritten.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  // The last row has been swapped into `previous`; with an empty `a` it is still row zero, which
  // gives the length of `b`.
  return std::min(previous[b.size()], limit + 1);
}

unsigned suggestion_limit(std::string_view typed) {
  size_t dashes = typed.find_first_not_of('-');
  size_t length = dashes == std::string_view::npos ? 0 : typed.size() - dashes;
  // A limit of 0 turns suggestions off, since consider() skips the typed text itself and any other
  // text is at least one edit away. "-Wal" has length 3 here and so gets a limit of 1.
  if (length <= 2)
    return 0;
  if (length <= 5)
    return 1;
  if (length <= 11)
    return 2;
  return 3;
}

// Only a view of `typed` is kept, so its text must outlive this object. The best distance starts
// one above the limit, which lets the first candidate within the limit win.
closest_match::closest_match(std::string_view typed)
    : typed_(typed),
      limit_(suggestion_limit(typed)),
      best_distance_(limit_ + 1) {
  // Reading the characters as unsigned keeps bytes above 127 from becoming negative indexes.
  for (unsigned char c : typed_)
    ++character_counts_[c];
}

bool closest_match::too_different(std::string_view candidate) {
  size_t longer = std::max(typed_.size(), candidate.size());
  if (longer - std::min(typed_.size(), candidate.size()) > limit_)
    return true;
  // Each edit changes at most one character of each text, so the characters
  // that one text has more of than the other bound the distance from below.
  size_t only_typed = typed_.size(), only_candidate = 0;
  // Counts are used up as characters match. For typed "-Wal" and candidate "-Wall", four matches
  // bring only_typed from 4 to 0 and the second "l" makes only_candidate 1, so a limit of 1 lets
  // it through.
  for (unsigned char c : candidate) {
    if (character_counts_[c]-- > 0)
      --only_typed;
    else
      ++only_candidate;
  }
  // The loop above lowered a count for every character, matched or not, so adding one back for
  // each restores the table for the next candidate.
  for (unsigned char c : candidate)
    ++character_counts_[c];
  return std::max(only_typed, only_candidate) > limit_;
}

void closest_match::consider(std::string_view candidate) {
  if (candidate == typed_ || too_different(candidate))
    return;
  unsigned distance = edit_distance(typed_, candidate, limit_);
  if (distance > limit_ || distance > best_distance_)
    return;
  size_t common = 0;
  while (common < candidate.size() && common < typed_.size() && candidate[common] == typed_[common])
    ++common;
  // On equal distance only a strictly longer common start replaces the choice, which keeps the
  // earlier candidate on a full tie.
  if (distance == best_distance_ && common <= best_common_start_)
    return;
  best_distance_ = distance;
  best_common_start_ = common;
  // The text is copied because callers reuse the buffer behind the view for their next candidate.
  best_ = candidate;
}

bool option_is_offered(unsigned index, unsigned compiler_languages) {
  const cl_option &option = cl_options[index];
  if (option.driver_rejects || option.disabled || option.alias_index == OPTION_IGNORE)
    return false;
  if (option.flag_bits & (CLASS_DRIVER | CLASS_COMMON | CLASS_TARGET))
    return true;
  // Masking with LANG_ALL keeps the row's other flag bits from matching.
  return (option.flag_bits & LANG_ALL & compiler_languages) != 0;
}

namespace {

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Calls visit(spelling, option) for every offered spelling in table order:
// each offered row's own spelling, then its "no-" form where it has one.
template <typename F>
void for_each_offered_spelling(unsigned compiler_languages, F visit) {
  // One buffer serves all the negative forms, so a visitor must copy a spelling it wants to keep.
  std::string negative;
  for (unsigned i = 0; i < cl_options_count; ++i) {
    if (!option_is_offered(i, compiler_languages))
      continue;
    const cl_option &option = cl_options[i];
    visit(std::string_view(option.spelling), option);
    if (has_negative_form(option)) {
      // The dash and first letter stay in front: "-Wall" becomes "-W" + "no-" + "all".
      negative.assign(option.spelling, 2);
      negative += "no-";
      negative += option.spelling + 2;
      visit(std::string_view(negative), option);
    }
  }
}

// Whether the spelling alone, with nothing joined to it, is a whole option.
bool stands_alone(const cl_option &option) {
  // A joined row that needs its argument is incomplete alone, unless the argument may also come as
  // the next word.
  return !(option.flag_bits & ARG_JOINED) || option.argument_optional ||
         (option.flag_bits & ARG_SEPARATE);
}

template <typename F>
void for_each_enum_text(const cl_enum_descriptor &e, unsigned lang_mask, F visit) {
  // The value table ends at the entry whose text is null.
  for (const cl_enum_arg *arg = e.values; arg->arg_text; ++arg)
    if (enum_arg_ok_for_language(arg, lang_mask))
      visit(std::string_view(arg->arg_text));
}

// Whether `candidate` is `typed` with the "no-" after its first letter taken
// away or put in ("-mno-soft-float", "-msoft-float"): the same option with
// the opposite meaning, never what was meant.
bool is_opposite(std::string_view typed, std::string_view candidate) {
  bool typed_longer = typed.size() > candidate.size();
  std::string_view longer = typed_longer ? typed : candidate;
  std::string_view shorter = typed_longer ? candidate : typed;
  // The length tests come first because they keep the later substr() calls in range: with more
  // than 5 characters in the longer text, the shorter has at least 3.
  return longer.size() == shorter.size() + 3 && longer.size() > 5 && longer.substr(2, 3) == "no-" &&
         longer.substr(0, 2) == shorter.substr(0, 2) && longer.substr(5) == shorter.substr(2);
}

}  // namespace

std::string suggest_option(std::string_view typed, unsigned compiler_languages) {
  closest_match match(typed);
  auto consider = [&](std::string_view spelling) {
    if (!is_opposite(typed, spelling))
      match.consider(spelling);
  };
  size_t equals = typed.find('=');
  std::string candidate;
  for_each_offered_spelling(
      compiler_languages, [&](std::string_view spelling, const cl_option &option) {
        if (stands_alone(option))
          consider(spelling);
        if (!(option.flag_bits & ARG_JOINED) || spelling.back() != '=' ||
            equals == std::string_view::npos)
          return;
        // A joined "=" row: with each value it knows, else with the argument
        // as typed.
        if (option.variable_kind == VAR_ENUM) {
          // Values are limited to those allowed under CLASS_DRIVER, whatever `compiler_languages`
          // holds.
          for_each_enum_text(cl_enums[option.enum_index], CLASS_DRIVER, [&](std::string_view text) {
            candidate.assign(spelling).append(text);
            consider(candidate);
          });
        } else {
          // Reusing the typed argument leaves only the spelling to differ: for a row "-name=",
          // typed "-nmae=x" is compared with "-name=x", one swap away.
          candidate.assign(spelling).append(typed.substr(equals + 1));
          consider(candidate);
        }
      });
  return match.best();
}

std::string suggest_enum_argument(const cl_enum_descriptor &e, std::string_view argument,
                                  unsigned lang_mask) {
  closest_match match(argument);
  for_each_enum_text(e, lang_mask, [&](std::string_view text) { match.consider(text); });
  return match.best();
}

std::string suggest_word(std::string_view typed, const std::vector<std::string> &words) {
  closest_match match(typed);
  for (const std::string &word : words)
    match.consider(word);
  return match.best();
}

namespace {

// "OPTION PARTIAL-ARGUMENT": the values of the option's separate argument
// that start with the partial one.
std::vector<std::string> complete_separate_argument(std::string_view prefix,
                                                    const separate_values_fn &separate_values) {
  // The caller has checked that there is a blank. "-x c" splits into "-x" and "c"; an empty
  // partial argument matches all the values.
  size_t blank = prefix.find(' ');
  std::string option(prefix.substr(0, blank));
  std::string_view partial = prefix.substr(blank + 1);
  std::vector<std::string> found;
  if (option.size() < 2 || option[0] != '-')
    return found;
  unsigned index = find_opt(option.c_str() + 1, CLASS_DRIVER);
  // The index is checked before it is used, and the spelling is compared so that only an exact
  // option name counts.
  if (index >= cl_options_count || cl_options[index].spelling != option ||
      !(cl_options[index].flag_bits & ARG_SEPARATE))
    return found;
  // An alias ("--language") takes the values of its target ("-x").
  if (cl_options[index].alias_index < cl_options_count)
    index = cl_options[index].alias_index;
  for (std::string &value : separate_values(index))
    if (starts_with(value, partial))
      found.push_back(std::move(value));
  return found;
}

}  // namespace

std::vector<std::string> complete_option(std::string_view prefix, unsigned compiler_languages,
                                         const separate_values_fn &separate_values) {
  std::vector<std::string> found;
  if (prefix.find(' ') != std::string_view::npos) {
    found = complete_separate_argument(prefix, separate_values);
  } else {
    for_each_offered_spelling(compiler_languages, [&](std::string_view spelling,
                                                      const cl_option &option) {
      bool enumerated = option.variable_kind == VAR_ENUM && (option.flag_bits & ARG_JOINED);
      // Once the prefix covers the whole spelling, its values are listed in place of the bare
      // spelling. With values "on" and "off", "-na" completes to "-name=", while "-name=o" gives
      // "-name=off" and "-name=on".
      if (enumerated && starts_with(prefix, spelling)) {
        for_each_enum_text(cl_enums[option.enum_index], CLASS_DRIVER, [&](std::string_view text) {
          std::string word = std::string(spelling) + std::string(text);
          if (starts_with(word, prefix))
            found.push_back(std::move(word));
        });
      } else if (starts_with(spelling, prefix)) {
        found.emplace_back(spelling);
      }
    });
  }
  // Sorting must come first, as std::unique removes only neighbouring repeats.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}
