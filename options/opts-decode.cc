/*
 * Turns argv elements into decoded records by looking their spellings up in the sorted option
 * table. An element goes to find_opt and, if no row matches, through the prefix map; the row found
 * then takes its argument, gives way to its alias target and is checked, with one `decoding`
 * object carrying the state between the steps. Problems are gathered as error bits and do not stop
 * the decoding. Once the whole line is decoded, prune_options drops the records that later ones
 * override. Records hold pointers into argv, the constant tables and opts_obstack, so argv must
 * outlive them.
 */
#include "options/opts-decode.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic.h"

host::string_store opts_obstack;

namespace {

// The long and negative spellings that stand for other rows, tried in this
// order when an argument matches no row as typed.
struct negative_prefix {
  const char *first;   // the element starts with this
  const char *second;  // if set, the next element starts with this
  const char *replacement;
  // Without this a bare "--" would be looked up as "-f".
  bool needs_character;  // a character must follow the prefix
  bool negated;
};

// Order matters, since the first entry whose rewritten text finds a row wins. "--machine-no-isel"
// is tried as "-mno-isel" first, and if no row matches that, the next entry tries "-misel"
// negated. The general "--" comes after the more specific long prefixes for the same reason.
constexpr negative_prefix negative_prefix_map[] = {
    {"-Wno-", nullptr, "-W", false, true},        {"-fno-", nullptr, "-f", false, true},
    {"-mno-", nullptr, "-m", false, true},        {"--debug=", nullptr, "-g", false, false},
    {"--machine-", nullptr, "-m", true, false},   {"--machine-no-", nullptr, "-m", false, true},
    {"--machine=", nullptr, "-m", false, false},  {"--machine=no-", nullptr, "-m", false, true},
    {"--machine", "", "-m", false, false},        {"--machine", "no-", "-m", false, true},
    {"--optimize=", nullptr, "-O", false, false}, {"--std=", nullptr, "-std=", false, false},
    {"--std", "", "-std=", false, false},         {"--warn-", nullptr, "-W", true, false},
    {"--warn-no-", nullptr, "-W", false, true},   {"--", nullptr, "-f", true, false},
    {"--no-", nullptr, "-f", false, true},
};

bool starts_with(const char *text, const char *prefix) {
  // A text shorter than the prefix fails at its terminating null. An empty prefix matches any
  // text, which the map entries with an empty second prefix rely on.
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Whether `option` matches the start of `input` over its own length.
bool row_prefixes(const cl_option &option, const char *input) {
  // The input comes without its first "-", so the row's dash is skipped too.
  return std::strncmp(input, option.spelling + 1, option.spelling_length) == 0;
}

// Whether the row takes an argument under `lang_mask`.
bool takes_separate(const cl_option &option, unsigned lang_mask) {
  // The driver exception counts when the mask has the driver bit; for a language mask the same row
  // still takes its separate argument.
  return (option.flag_bits & ARG_SEPARATE) &&
         !(option.driver_takes_no_argument && (lang_mask & CLASS_DRIVER));
}
bool takes_argument(const cl_option &option, unsigned lang_mask) {
  return (option.flag_bits & ARG_JOINED) || takes_separate(option, lang_mask);
}

// The abbreviation of a long option: the one row after `lower` that starts
// with `input`, tolerating that row's "=" variant right after it.
unsigned find_abbreviation(const char *input, unsigned lower) {
  size_t length = std::strlen(input);
  unsigned candidate = OPTION_UNKNOWN;
  for (unsigned i = lower + 1; i < cl_options_count; ++i) {
    const cl_option &option = cl_options[i];
    // The rows are sorted, so those that begin with the input follow `lower` without a gap and the
    // first mismatch ends the search.
    if (std::strncmp(input, option.spelling + 1, length) != 0)
      break;
    // The first match becomes the candidate if it takes no joined argument. If it is joined, no
    // candidate is set, the variant test below fails and the result is OPTION_UNKNOWN.
    if (i == lower + 1 && !(option.flag_bits & ARG_JOINED)) {
      candidate = i;
      continue;
    }
    const cl_option &first = cl_options[lower + 1];
    // The tolerated second row must be joined, directly follow the candidate and be its spelling
    // plus one character, as "--param=" is to "--param". A further match makes the abbreviation
    // ambiguous.
    bool equals_variant = i == lower + 2 && candidate == lower + 1 &&
                          (option.flag_bits & ARG_JOINED) &&
                          option.spelling_length == first.spelling_length + 1 &&
                          row_prefixes(first, option.spelling + 1);
    if (!equals_variant)
      return OPTION_UNKNOWN;
  }
  return candidate;
}

// The text of a used element in typed_text: an empty one shows as "".
std::string_view shown(const char *element) { return *element ? element : "\"\""; }

// The name is stored by pointer in four places of the record, so it must live as long as the
// record does.
void fill_file_record(const char *name, unsigned index, cl_decoded_option *decoded) {
  *decoded = {};
  decoded->option_index = index;
  decoded->argument = name;
  decoded->typed_text = name;
  decoded->canonical_form[0] = name;
  decoded->canonical_form_count = 1;
  decoded->numeric_value = 1;
}

}  // namespace

// A binary search finds the last row that does not sort after the input, and the shorter_prefix
// chain then leads from it to shorter joined rows. The longest match valid under lang_mask wins.
// Failing that, the longest match of another language is returned, so that check_row can set
// BAD_LANGUAGE instead of the option being unknown.
unsigned find_opt(const char *input, unsigned lang_mask) {
  unsigned lower = 0, upper = cl_options_count;
  while (upper - lower > 1) {
    unsigned middle = (lower + upper) / 2;
    const cl_option &option = cl_options[middle];
    // Comparing over the row's own length makes a row that prefixes the input count as equal, so
    // the search moves up past it. With rows "-O" and "-Ofast", input "O2" equals the first and
    // sorts before the second, which leaves `lower` on "-O".
    if (std::strncmp(input, option.spelling + 1, option.spelling_length) < 0)
      upper = middle;
    else
      lower = middle;
  }

  unsigned match_wrong_lang = OPTION_UNKNOWN;
  for (unsigned i = lower; i != OPTION_NONE; i = cl_options[i].shorter_prefix) {
    const cl_option &option = cl_options[i];
    // The row the search ends on need not match, yet a shorter row on its chain still may, so a
    // mismatch moves on rather than giving up.
    if (!row_prefixes(option, input))
      continue;
    // A row without a joined argument has to use up the whole input.
    if (input[option.spelling_length] != '\0' && !(option.flag_bits & ARG_JOINED))
      continue;
    if (option.flag_bits & lang_mask)
      return i;
    if (match_wrong_lang == OPTION_UNKNOWN)
      match_wrong_lang = i;
  }
  // Abbreviations are tried for input that still starts with a dash, that is, for options typed
  // with two. A wrong-language match takes precedence over them.
  if (match_wrong_lang != OPTION_UNKNOWN || input[0] != '-')
    return match_wrong_lang;
  return find_abbreviation(input, lower);
}

// Digits are still checked after saturation, so a huge number followed by a letter gives -1. With
// a 32-bit int, "99999999999" gives 2147483647.
int64_t integral_argument(const char *arg) {
  int64_t value = 0;
  for (const char *p = arg; *p; ++p) {
    if (*p < '0' || *p > '9')
      return -1;
    // The value is at most INT_MAX before this step, so the multiplication cannot overflow 64
    // bits.
    value = value * 10 + (*p - '0');
    if (value > INT_MAX)
      value = INT_MAX;  // saturate: a huge count is as good as the largest
  }
  return value;
}

// Sharing one bit with the mask is enough, except for target rows tied to languages. A row with
// CLASS_TARGET and the C bit is refused under a mask of CLASS_TARGET and the Fortran bit, although
// both have the target bit.
bool option_ok_for_language(const cl_option *option, unsigned lang_mask) {
  if (!(option->flag_bits & lang_mask))
    return false;
  // A target option of particular languages (or of the driver) is valid only
  // for those, not merely because the mask includes the target class.
  if ((option->flag_bits & CLASS_TARGET) && (option->flag_bits & (LANG_ALL | CLASS_DRIVER)) &&
      !(option->flag_bits & lang_mask & ~(CLASS_COMMON | CLASS_TARGET)))
    return false;
  return true;
}

bool enum_arg_ok_for_language(const cl_enum_arg *enum_arg, unsigned lang_mask) {
  return (lang_mask & CLASS_DRIVER) || !(enum_arg->arg_flags & ENUMARG_DRIVER_ONLY);
}

bool enum_arg_to_value(const cl_enum_arg *enum_args, const char *arg, int *value,
                       unsigned lang_mask) {
  // The match is exact and case-sensitive. On failure *value is left as it was, so callers must
  // look at the result first.
  for (const cl_enum_arg *e = enum_args; e->arg_text; ++e)
    if (std::strcmp(arg, e->arg_text) == 0 && enum_arg_ok_for_language(e, lang_mask)) {
      *value = e->arg_value;
      return true;
    }
  return false;
}

bool enum_value_to_arg(const cl_enum_arg *enum_args, const char **argp, int value,
                       unsigned lang_mask) {
  // The canonical text is searched for through the whole table before any other text of the value
  // is considered, so table order cannot let a synonym win over it.
  for (const cl_enum_arg *e = enum_args; e->arg_text; ++e)
    if (e->arg_value == value && (e->arg_flags & ENUMARG_CANONICAL) &&
        enum_arg_ok_for_language(e, lang_mask)) {
      *argp = e->arg_text;
      return true;
    }
  for (const cl_enum_arg *e = enum_args; e->arg_text; ++e)
    if (e->arg_value == value && enum_arg_ok_for_language(e, lang_mask)) {
      *argp = e->arg_text;
      return false;
    }
  *argp = nullptr;
  return false;
}

// A zero value on a row with a negative form puts "no-" after the letter: "-Wall" with value 0
// becomes "-Wno-all". The form has two elements for a separate argument and one otherwise. It
// holds at most one argument; decode_cmdline_option adds the rest.
void generate_canonical_option(unsigned opt_index, const char *arg, int64_t value,
                               cl_decoded_option *decoded) {
  const cl_option &option = cl_options[opt_index];
  const char *spelling = option.spelling;
  if (value == 0 && has_negative_form(option))
    spelling = opts_obstack.concat({"-", std::string_view(&spelling[1], 1), "no-", spelling + 2});

  // The decoder may fill these two places afterwards with the second and third separate arguments.
  decoded->canonical_form[2] = nullptr;
  decoded->canonical_form[3] = nullptr;
  if (!arg) {
    decoded->canonical_form[0] = spelling;
    decoded->canonical_form[1] = nullptr;
    decoded->canonical_form_count = 1;
  } else if ((option.flag_bits & ARG_SEPARATE) && !option.alias_if_separate) {
    // A row that accepts both styles gets the separate form, unless alias_if_separate is set:
    // there a separate argument would select the alias target when decoded again, so the argument
    // is joined.
    decoded->canonical_form[0] = spelling;
    decoded->canonical_form[1] = arg;
    decoded->canonical_form_count = 2;
  } else {
    kiln_assert(option.flag_bits & ARG_JOINED);
    decoded->canonical_form[0] = opts_obstack.concat({spelling, arg});
    decoded->canonical_form[1] = nullptr;
    decoded->canonical_form_count = 1;
  }
}

namespace {

// The state of one option being decoded.
struct decoding {
  const char *const *argv = nullptr;
  unsigned lang_mask = 0;
  unsigned index = OPTION_UNKNOWN;
  const char *option_text = nullptr;  // the element that holds the spelling
  int adjustment = 0;                 // typed prefix length minus replacement length
  // 1 when a map entry matched over two elements, as in "--std" "c++17"; separate arguments then
  // start one element later.
  unsigned extra_elements = 0;
  // Elements used so far, and so also the argv index of the next separate argument.
  unsigned elements = 1;
  int64_t value = 1;
  int errors = 0;
  const char *argument = nullptr;
  const char *separate_args[4] = {};
  // Decides in resolve_alias whether an alias_if_separate row follows its alias.
  bool separate_arg_taken = false;
  const char *warning = nullptr;
};

// The long and negative spellings of the prefix map.
void try_negative_prefixes(decoding &d) {
  for (const negative_prefix &entry : negative_prefix_map) {
    if (!starts_with(d.argv[0], entry.first))
      continue;
    const char *text = d.argv[0];
    const char *prefix = entry.first;
    if (entry.second) {
      if (!d.argv[1] || !starts_with(d.argv[1], entry.second))
        continue;
      // The option's text continues in the second element, so option_text points there and the
      // first element adds nothing to the candidate.
      text = d.argv[1];
      prefix = entry.second;
    }
    size_t prefix_length = std::strlen(prefix);
    if (entry.needs_character && text[prefix_length] == '\0')
      continue;
    std::string candidate = std::string(entry.replacement) + (text + prefix_length);
    unsigned index = find_opt(candidate.c_str() + 1, d.lang_mask);
    if (index == OPTION_UNKNOWN)
      continue;
    d.index = index;
    d.option_text = text;
    // Lets take_argument find the argument in the text as typed. "--std=c++17" swaps 6 characters
    // for the 5 of "-std=", giving 1; with "--std" "c++17" the prefix is empty and the result is
    // -5.
    d.adjustment = int(prefix_length) - int(std::strlen(entry.replacement));
    d.extra_elements = entry.second ? 1 : 0;
    d.value = entry.negated ? 0 : 1;
    return;
  }
}

// The joined or separate argument.
void take_argument(decoding &d, const cl_option &option) {
  bool separate = takes_separate(option, d.lang_mask);
  unsigned separate_count = option.extra_separate_args + 1u;
  if (option.flag_bits & ARG_JOINED) {
    // For a row "-std=" with spelling_length 4, "--std=c++17" has adjustment 1, so the argument
    // starts at 4 + 1 + 1 = 6, on "c++17".
    d.argument = d.option_text + option.spelling_length + 1 + d.adjustment;
    // An optional argument stays as the empty text. Otherwise an empty joined part means that the
    // next element is taken if the row also allows a separate argument.
    if (*d.argument == '\0' && !option.argument_optional) {
      d.argument = nullptr;
      if (separate && d.argv[d.elements]) {
        d.argument = d.argv[d.elements++];
        d.separate_arg_taken = true;
      }
    }
  } else if (separate) {
    for (unsigned i = 0; i < separate_count; ++i) {
      const char *element = d.argv[d.elements];
      // The null that ends argv stops the loop; the arguments already taken stay counted as used.
      if (!element) {
        d.errors |= BAD_MISSING_ARGUMENT;
        break;
      }
      d.separate_args[i] = element;
      ++d.elements;
    }
    d.argument = d.separate_args[0];
    d.separate_arg_taken = d.argument != nullptr;
  }
  if (!d.argument && takes_argument(option, d.lang_mask))
    d.errors |= BAD_MISSING_ARGUMENT;
}

// An alias hands the option on to its target row.
const cl_option *resolve_alias(decoding &d, const cl_option *option) {
  // An alias_if_separate row keeps its own meaning when its argument was joined.
  if (option->alias_index == OPTION_NONE || (option->alias_if_separate && !d.separate_arg_taken))
    return option;
  // The null result makes the caller skip the row checks and the canonical form. A warning of the
  // alias row stays in the record.
  if (option->alias_index == OPTION_IGNORE) {
    d.index = OPTION_IGNORE;
    d.value = 1;
    d.argument = nullptr;
    return nullptr;
  }
  const cl_option *target = &cl_options[option->alias_index];
  // Just one step of aliasing is taken, so the target must not be an unconditional alias itself.
  kiln_assert(target->alias_index == OPTION_NONE || target->alias_if_separate);
  kiln_assert(target->extra_separate_args == option->extra_separate_args);
  // The sign of the option turns into an argument. With alias_argument "2" and
  // negative_alias_argument "0", the negative form passes "0" to the target, and the value goes
  // back to 1 because the target itself is used positively.
  if (option->negative_alias_argument) {
    kiln_assert(option->alias_argument && !d.argument && !option->alias_negates);
    d.argument = d.value ? option->alias_argument : option->negative_alias_argument;
    d.value = 1;
  } else if (option->alias_argument) {
    kiln_assert(!d.argument && !option->alias_negates);
    d.argument = option->alias_argument;
  }
  if (option->alias_negates)
    d.value = !d.value;
  kiln_assert(!(d.value == 0 && target->no_negative_form));
  // After a missing argument the pointer is null although the target may need one, so the
  // consistency check would fail for what is a user's error.
  if (!(d.errors & BAD_MISSING_ARGUMENT)) {
    bool target_takes = takes_argument(*target, d.lang_mask);
    // The target's optional argument was left out, and the empty text stands for that, as it does
    // in take_argument.
    if (target_takes && !d.argument && target->argument_optional)
      d.argument = "";
    kiln_assert(target_takes == (d.argument != nullptr));
  }
  if (target->use_warning) {
    kiln_assert(!d.warning);
    d.warning = target->use_warning;
  }
  d.index = option->alias_index;
  // This adds to the bits of the alias row, so an alias that is disabled itself stays disabled
  // even if its target is not.
  if (target->disabled)
    d.errors |= BAD_DISABLED;
  return target;
}

// The checks of the final row and its argument.
void check_row(decoding &d, const cl_option &option) {
  if (!option_ok_for_language(&option, d.lang_mask))
    d.errors |= BAD_LANGUAGE;
  if (!d.argument)
    return;
  if (option.lowercase_argument) {
    // The argument may point into argv, which is constant, so the lowered text is a copy kept in
    // the store. Only ASCII letters change, whatever the locale.
    std::string lowered = d.argument;
    for (char &c : lowered)
      if (c >= 'A' && c <= 'Z')
        c = char(c - 'A' + 'a');
    d.argument = opts_obstack.save(lowered);
  }
  if (option.unsigned_argument) {
    // The number replaces the positive/negative value. "12x" leaves -1 here along with the error
    // bit.
    d.value = integral_argument(d.argument);
    if (d.value == -1)
      d.errors |= BAD_UNSIGNED;
  }
  if (option.variable_kind == VAR_ENUM) {
    const cl_enum_descriptor &e = cl_enums[option.enum_index];
    int value;
    if (enum_arg_to_value(e.values, d.argument, &value, d.lang_mask)) {
      const char *canonical;
      // Synonyms are replaced by the canonical text; a value without one keeps the text as typed.
      if (enum_value_to_arg(e.values, &canonical, value, d.lang_mask))
        d.argument = canonical;
      d.value = value;
    } else {
      // The argument stays as typed, since the error message and the suggestion are made from it.
      d.errors |= BAD_ENUM_VALUE;
    }
  }
}

}  // namespace

// argv[0] must start with "-" and have at least one more character. The steps depend on their
// order: the argument is taken by the rules of the typed row, and the checks then apply to the row
// that the alias leads to.
unsigned decode_cmdline_option(const char *const *argv, unsigned lang_mask,
                               cl_decoded_option *decoded) {
  decoding d;
  d.argv = argv;
  d.lang_mask = lang_mask;
  d.option_text = argv[0];
  d.index = find_opt(argv[0] + 1, lang_mask);
  if (d.index == OPTION_UNKNOWN)
    try_negative_prefixes(d);

  const cl_option *option = nullptr;
  if (d.index == OPTION_UNKNOWN) {
    d.argument = argv[0];
  } else if (d.value == 0 && cl_options[d.index].no_negative_form) {
    // A negated spelling of a row without a negative form is treated as unknown, which also gives
    // back a second element that the prefix map had used.
    d.index = OPTION_UNKNOWN;
    d.argument = argv[0];
    d.errors = BAD_NEGATIVE_FORM;
    d.extra_elements = 0;
  } else {
    option = &cl_options[d.index];
    d.warning = option->use_warning;
    if (option->disabled)
      d.errors |= BAD_DISABLED;
    d.elements = d.extra_elements + 1;
    take_argument(d, *option);
    option = resolve_alias(d, option);
    if (option)
      check_row(d, *option);
  }
  // An unknown option uses up one element, so whatever follows is decoded on its own.
  if (d.index == OPTION_UNKNOWN)
    d.elements = 1;
  // The upper limit is the size of canonical_form: the spelling and up to three arguments.
  kiln_assert(d.elements >= 1 && d.elements <= 4);

  *decoded = {};
  decoded->option_index = d.index;
  decoded->argument = d.argument;
  decoded->numeric_value = d.value;
  decoded->error_bits = d.errors;
  decoded->use_warning = d.warning;
  decoded->canonical_form_count = d.elements;
  if (d.index == OPTION_UNKNOWN) {
    decoded->canonical_form[0] = argv[0];
  } else if (option) {
    generate_canonical_option(d.index, d.argument, d.value, decoded);
    // generate_canonical_option has placed the spelling and first argument in places 0 and 1.
    // Argument i goes to place i + 1, and the count is raised to match.
    if (d.separate_args[1]) {
      for (unsigned i = 1; i < 4 && d.separate_args[i]; ++i)
        decoded->canonical_form[i + 1] = d.separate_args[i];
      decoded->canonical_form_count = d.elements;
    }
  }

  if (d.elements == 1) {  // an option is never empty: its typed text is the element
    decoded->typed_text = argv[0];
    return 1;
  }
  std::string typed(shown(argv[0]));
  for (unsigned i = 1; i < d.elements; ++i)
    typed.append(" ").append(shown(argv[i]));
  decoded->typed_text = opts_obstack.save(typed);
  return d.elements;
}

std::vector<cl_decoded_option> decode_cmdline_options_to_array(unsigned argc,
                                                               const char *const *argv,
                                                               unsigned lang_mask) {
  std::vector<cl_decoded_option> decoded;
  // Every pass of the loop uses at least one element for its one record, so argc records suffice.
  // argc must be at least 1, and argv[argc] must be null because the decoder looks ahead for
  // arguments.
  decoded.reserve(argc);
  decoded.emplace_back();
  fill_file_record(argv[0], OPTION_PROGRAM_NAME, &decoded.back());
  for (unsigned i = 1; i < argc;) {
    const char *element = argv[i];
    decoded.emplace_back();
    // A lone "-" counts as an input file.
    if (element[0] == '-' && element[1] != '\0') {
      i += decode_cmdline_option(argv + i, lang_mask, &decoded.back());
    } else {
      fill_file_record(element, OPTION_INPUT_FILE, &decoded.back());
      ++i;
    }
  }
  prune_options(decoded);
  return decoded;
}

// Both rows must lie on rings, as a negation_next of -1 cannot be followed. On a ring 5, 9, 12,
// starting from 5, row 12 is reached after two steps and gives true, while row 7 gives false when
// the walk is back at 5.
bool cancel_option(unsigned opt_idx, unsigned next_opt_idx, unsigned orig_next_opt_idx) {
  // Rings are closed (optgen checks), so the walk ends within the table.
  for (unsigned steps = 0; steps < cl_options_count; ++steps) {
    next_opt_idx = unsigned(cl_options[next_opt_idx].negation_next);
    // Tested before the return to the start, so a row cancels an earlier use of itself.
    if (next_opt_idx == opt_idx)
      return true;
    if (next_opt_idx == orig_next_opt_idx)
      return false;
  }
  kiln_unreachable();
}

namespace {

// Whether a record takes part in cancellation at all: free of errors other
// than BAD_LANGUAGE, a row on a ring, without a joined argument.
bool on_a_ring(const cl_decoded_option &d) {
  // An option of the wrong language still cancels and can be cancelled; other errors keep the
  // record, so that they get reported.
  if (d.error_bits & ~BAD_LANGUAGE)
    return false;
  if (d.option_index >= cl_options_count) {
    kiln_assert(d.option_index <= OPTION_INPUT_FILE);
    return false;
  }
  const cl_option &option = cl_options[d.option_index];
  return option.negation_next != -1 && !(option.flag_bits & ARG_JOINED);
}

}  // namespace

// A record is dropped when a later ring record cancels it, which happens
// exactly when the later record's row lies on the same ring. Walking the
// records backwards and marking the rings seen so far gives the same result
// as comparing every pair, in time linear in the number of records.
void prune_options(std::vector<cl_decoded_option> &decoded) {
  std::vector<bool> ring_seen(cl_options_count, false);
  std::vector<bool> keep(decoded.size(), true);
  for (size_t i = decoded.size(); i-- > 0;) {
    if (!on_a_ring(decoded[i]))
      continue;
    unsigned row = decoded[i].option_index;
    // With rows 5 and 9 on one ring, the records 5, 9, 5 keep the last 5: it marks both rows, and
    // the two earlier records find theirs marked.
    if (ring_seen[row]) {
      keep[i] = false;
      continue;
    }
    // The walk ends on coming back to its first row, which it has marked. A ring is marked once,
    // which keeps the total work linear.
    for (unsigned r = row; !ring_seen[r]; r = unsigned(cl_options[r].negation_next))
      ring_seen[r] = true;
  }
  size_t kept = 0;
  // Survivors move down in place; `kept` is never ahead of `i`, so no record is overwritten before
  // it has been read.
  for (size_t i = 0; i < decoded.size(); ++i)
    if (keep[i])
      decoded[kept++] = decoded[i];
  decoded.resize(kept);
}
