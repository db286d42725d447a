#include "diagnostics/pretty-print.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstring>

#include "diagnostics/diagnostic-color.h"
#include "diagnostics/diagnostic.h"
#include "host/strsignal.h"

// Every malformed format is reported under the formatter's entry point, so
// that the internal error names pp_base_format whichever step found the fault.
#define format_assert(EXPR) ((EXPR) ? (void)0 : fancy_abort(__FILE__, __LINE__, "pp_base_format"))

namespace {

// Messages are not translated, so both quotes are the apostrophe.
constexpr const char *open_quote = "'";
constexpr const char *close_quote = "'";

// The quotes around a quoted part, in its colour when there is one: the
// colour takes in the quotes.
std::string opening_quote(const pretty_print_info &pp) {
  return pp.quote_color.empty() ? open_quote : color_start(pp.quote_color) + open_quote;
}
std::string closing_quote(const pretty_print_info &pp) {
  return pp.quote_color.empty() ? close_quote : close_quote + std::string(color_end);
}

// Argument positions 1..30 per format.
constexpr int max_arguments = 30;
// A piece list has 60 slots, the last one reserved for the end of the list,
// so a format holds at most 59 pieces (29 argument directives).
constexpr std::size_t piece_slots = 60;

// For each argument position, the index of the piece its directive renders
// into, or -1 when no directive uses the position.
using position_table = std::array<int, max_arguments>;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void recompute_effective_line_length(pretty_print_info *pp) {
  int limit = pp->line_length_limit;
  pp->effective_line_length = limit;
  // A prefix on every line must leave room for at least 32 characters.
  constexpr int minimum_length = 32;
  if (limit > 0 && pp->prefix_rule == PREFIX_EVERY_LINE) {
    int prefix_length = pp->line_prefix ? static_cast<int>(pp->line_prefix->size()) : 0;
    if (limit - prefix_length < minimum_length)
      pp->effective_line_length = limit + minimum_length;
  }
}

bool is_wrapping(const pretty_print_info *pp) { return pp->line_length_limit > 0; }

void append_raw(pretty_print_info *pp, const char *start, std::size_t length) {
  pp->output.text_store.append(start, length);
  pp->output.line_length += static_cast<int>(length);
}

void clear_state(pretty_print_info *pp) {
  pp->prefix_emitted = false;
  pp->indentation = 0;
}

// Breaks [start, end) at blanks and newlines so that lines keep within the
// effective line length.
void wrap_text(pretty_print_info *pp, const char *start, const char *end) {
  const char *p = start;
  while (p != end) {
    const char *run = p;
    while (p != end && *p != ' ' && *p != '\t' && *p != '\n')
      ++p;
    if (p - run >= pp_base_remaining_character_count_for_line(pp))
      pp_base_newline(pp);
    pp_base_append_text(pp, run, p);
    if (p != end && (*p == ' ' || *p == '\t')) {
      pp_base_character(pp, ' ');
      ++p;
    } else if (p != end && *p == '\n') {
      pp_base_newline(pp);
      ++p;
    }
  }
}

// Reads a decimal number at `p`. It stops growing at INT_MAX, so that a huge
// number cannot overflow; any value that large is out of range anyway.
long read_number(const char *&p) {
  long value = 0;
  for (; is_digit(*p); ++p)
    value = std::min<long>(value * 10 + (*p - '0'), INT_MAX);
  return value;
}

// Phase 1 bookkeeping of one format.
struct format_split {
  const pretty_print_info &pp;
  piece_list &list;
  position_table &positions;
  int next_unnumbered = 0;
  bool any_numbered = false;
  bool any_unnumbered = false;

  void add_piece(std::string text) {
    format_assert(list.pieces.size() + 1 < piece_slots);
    list.pieces.push_back(std::move(text));
  }

  // Records that argument `position` renders into the piece about to be added.
  void claim(int position) {
    format_assert(position >= 0 && position < max_arguments);
    format_assert(positions[position] < 0);
    positions[position] = static_cast<int>(list.pieces.size());
  }

  void note_numbering(bool numbered) {
    (numbered ? any_numbered : any_unnumbered) = true;
    format_assert(!(any_numbered && any_unnumbered));
  }

  // The argument position of the directive at `p` (just past the "%").
  int read_position(const char *&p) {
    bool numbered = is_digit(*p);
    note_numbering(numbered);
    if (!numbered)
      return next_unnumbered++;
    long number = read_number(p);
    format_assert(*p == '$');
    ++p;
    return static_cast<int>(number - 1);
  }

  // The precision of a "." directive at `p` (just past the "."), appended to
  // `directive` as digits then "s", or as "*s" after claiming the position of
  // the precision argument (the one before the string's).
  void read_precision(const char *&p, std::string &directive, int position) {
    if (is_digit(*p)) {
      while (is_digit(*p))
        directive += *p++;
    } else {
      format_assert(*p == '*');
      directive += *p++;
      if (is_digit(*p)) {
        note_numbering(true);
        long number = read_number(p);
        format_assert(*p == '$');
        ++p;
        // The precision is argument N and the string argument N + 1.
        format_assert(number == position);
        claim(position - 1);
      } else {
        // The precision takes this position and the string the next one.
        note_numbering(false);
        claim(next_unnumbered++);
      }
    }
    format_assert(*p == 's');
    directive += *p++;
  }

  // Splits one argument directive at `p` (just past the "%") into a piece.
  void split_directive(const char *&p) {
    int position = read_position(p);
    claim(position);
    std::string directive;
    while (*p != '\0' && std::strchr("qwl+#", *p))
      directive += *p++;
    format_assert(*p != '\0');
    char conversion = *p++;
    directive += conversion;
    if (conversion == '.')
      read_precision(p, directive, position);
    add_piece(std::move(directive));
  }

  // Phase 1: literal text and "%" directives into pieces.
  void split(const text_info &text) {
    std::string literal;
    for (const char *p = text.format;;) {
      while (*p != '\0' && *p != '%')
        literal += *p++;
      if (*p == '\0')
        break;
      ++p;
      switch (*p) {
        case '\0':
          format_assert(false);
          break;
        case '%':
          literal += '%';
          ++p;
          break;
        case '<':
          literal += opening_quote(pp);
          ++p;
          break;
        case '>':
          literal += closing_quote(pp);
          ++p;
          break;
        case '\'':
          // An apostrophe of the text, not the end of a quoted part.
          literal += close_quote;
          ++p;
          break;
        case 'm':
          literal += host::xstrerror(text.saved_errno);
          ++p;
          break;
        default:
          add_piece(std::move(literal));
          literal.clear();
          split_directive(p);
          break;
      }
    }
    add_piece(std::move(literal));
  }
};

// The flags in front of a conversion letter.
struct directive_flags {
  bool quote = false;
  bool plus = false;
  bool hash = false;
  bool wide = false;  // the 64-bit wide integer type
  int long_count = 0;
};

// Reads the flags at the start of `spec` and leaves `spec` at the conversion.
directive_flags read_flags(const char *&spec) {
  directive_flags flags;
  auto set_once = [](bool &flag) {
    format_assert(!flag);
    flag = true;
  };
  for (;; ++spec) {
    switch (*spec) {
      case 'q':
        set_once(flags.quote);
        continue;
      case '+':
        set_once(flags.plus);
        continue;
      case '#':
        set_once(flags.hash);
        continue;
      case 'w':
        set_once(flags.wide);
        continue;
      case 'l':
        format_assert(flags.long_count < 2);
        ++flags.long_count;
        continue;
      default:
        break;
    }
    break;
  }
  format_assert(!(flags.wide && flags.long_count > 0));
  return flags;
}

template <typename T>
std::string render_number(const char *printf_format, T value) {
  char number_scratch[128];
  std::snprintf(number_scratch, sizeof number_scratch, printf_format, value);
  return number_scratch;
}

// The host printf conversions of one integer directive letter, by width.
struct integer_conversion {
  char letter;
  bool is_signed;
  const char *plain;
  const char *long_width;
  const char *long_long_width;
  const char *wide;
};

// Only "w" with "x" asks for the alternate form, the digits after "0x".
constexpr integer_conversion integer_conversions[] = {
    {'d', true, "%d", "%ld", "%lld", "%" PRId64},   {'i', true, "%i", "%li", "%lli", "%" PRIi64},
    {'o', false, "%o", "%lo", "%llo", "%" PRIo64},  {'u', false, "%u", "%lu", "%llu", "%" PRIu64},
    {'x', false, "%x", "%lx", "%llx", "%#" PRIx64},
};

template <typename Signed, typename Unsigned>
std::string render_integer_of(va_list *arguments, bool is_signed, const char *printf_format) {
  if (is_signed)
    return render_number(printf_format, va_arg(*arguments, Signed));
  return render_number(printf_format, va_arg(*arguments, Unsigned));
}

std::string render_integer(va_list *arguments, const integer_conversion &conversion,
                           const directive_flags &flags) {
  if (flags.wide)
    return render_integer_of<std::int64_t, std::uint64_t>(arguments, conversion.is_signed,
                                                          conversion.wide);
  switch (flags.long_count) {
    case 0:
      return render_integer_of<int, unsigned>(arguments, conversion.is_signed, conversion.plain);
    case 1:
      return render_integer_of<long, unsigned long>(arguments, conversion.is_signed,
                                                    conversion.long_width);
    default:
      return render_integer_of<long long, unsigned long long>(arguments, conversion.is_signed,
                                                              conversion.long_long_width);
  }
}

// At most `precision` characters of `text`; a negative precision, as in
// printf, limits nothing.
std::string leading_characters(const char *text, long precision) {
  if (text == nullptr)
    return {};
  if (precision < 0)
    return text;
  return std::string(text, strnlen(text, static_cast<std::size_t>(precision)));
}

// Renders "." directives: ".Ns" or ".*s" (precision argument, then string).
std::string render_precision(va_list *arguments, const char *spec) {
  long precision = *spec == '*' ? va_arg(*arguments, int) : read_number(spec);
  return leading_characters(va_arg(*arguments, const char *), precision);
}

// Phase 2 for one directive piece: the rendering of its argument(s).
std::string render_directive(pretty_print_info *pp, text_info *text, const char *spec) {
  directive_flags flags = read_flags(spec);
  std::string piece;
  if (flags.quote)
    piece += opening_quote(*pp);
  va_list *arguments = text->arguments;
  switch (*spec) {
    case 'c':
      // A NUL (such as the end of a spec named as the place of an error)
      // renders as nothing: no message line may hold one.
      if (char c = static_cast<char>(va_arg(*arguments, int)))
        piece += c;
      break;
    case 'p':
      piece += render_number("%p", va_arg(*arguments, void *));
      break;
    case 's':
      if (const char *string = va_arg(*arguments, const char *))
        piece += string;
      break;
    case '.':
      piece += render_precision(arguments, spec + 1);
      break;
    default: {
      const integer_conversion *integer = nullptr;
      for (const integer_conversion &conversion : integer_conversions)
        if (conversion.letter == *spec)
          integer = &conversion;
      if (integer != nullptr) {
        piece += render_integer(arguments, *integer, flags);
      } else {
        format_assert(pp->extra_directive_handler != nullptr);
        format_assert(pp->extra_directive_handler(pp, text, spec, piece, flags.long_count,
                                                  flags.wide, flags.plus, flags.hash));
      }
      break;
    }
  }
  if (flags.quote)
    piece += closing_quote(*pp);
  return piece;
}

// Phase 2: renders the arguments in increasing position order, so that they
// are taken from the argument list in numeric order whatever the order of the
// directives; stops at the first position no directive uses.
void render_arguments(pretty_print_info *pp, text_info *text, piece_list &list,
                      const position_table &positions) {
  for (int position = 0; position < max_arguments && positions[position] >= 0; ++position) {
    std::string &piece = list.pieces[positions[position]];
    piece = render_directive(pp, text, piece.c_str());
    // A ".*s" directive has consumed the next position's argument too.
    while (position + 1 < max_arguments && positions[position + 1] == positions[position])
      ++position;
  }
}

void pp_write_text_to_stream(pretty_print_info *pp) {
  std::fputs(pp_base_formatted_text(pp), pp->output.stream);
  pp->output.text_store.clear();
  pp->output.line_length = 0;
}

}  // namespace

void pp_construct(pretty_print_info *pp, const char *prefix, int line_length_limit) {
  *pp = pretty_print_info{};
  pp->line_length_limit = line_length_limit;
  pp_base_set_prefix(pp, prefix);
}

void pp_base_set_prefix(pretty_print_info *pp, const char *prefix) {
  if (prefix != nullptr)
    pp->line_prefix = prefix;
  else
    pp->line_prefix.reset();
  recompute_effective_line_length(pp);
  clear_state(pp);
}

void pp_base_destroy_prefix(pretty_print_info *pp) { pp->line_prefix.reset(); }

void pp_base_set_line_maximum_length(pretty_print_info *pp, int length) {
  pp->line_length_limit = length;
  recompute_effective_line_length(pp);
}

// Phases 1 and 2 build the pieces apart from the output text, with no prefix
// and no wrapping, and leave the formatter's own settings untouched, so an
// internal error found in the middle of a format still prints as usual.
void pp_base_format(pretty_print_info *pp, text_info *text) {
  auto list = std::make_unique<piece_list>();
  list->previous = std::move(pp->output.chunk_stack);
  position_table positions;
  positions.fill(-1);
  format_split{*pp, *list, positions}.split(*text);
  render_arguments(pp, text, *list, positions);
  pp->output.chunk_stack = std::move(list);
  pp->output.line_length = 0;
  clear_state(pp);
}

void pp_base_output_formatted_text(pretty_print_info *pp) {
  kiln_assert(pp->output.line_length == 0);
  kiln_assert(pp->output.chunk_stack != nullptr);
  std::unique_ptr<piece_list> list = std::move(pp->output.chunk_stack);
  pp->output.chunk_stack = std::move(list->previous);
  for (const std::string &piece : list->pieces)
    pp_base_string(pp, piece.c_str());
}

void pp_base_format_verbatim(pretty_print_info *pp, text_info *text) {
  diagnostic_prefixing_rule_t saved_rule = pp->prefix_rule;
  int saved_limit = pp->line_length_limit;
  pp->prefix_rule = PREFIX_NEVER;
  pp->line_length_limit = 0;
  pp_base_format(pp, text);
  pp_base_output_formatted_text(pp);
  pp->prefix_rule = saved_rule;
  pp->line_length_limit = saved_limit;
}

void pp_verbatim(pretty_print_info *pp, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  text_info text = {format, &arguments, errno, nullptr, nullptr};
  pp_base_format_verbatim(pp, &text);
  va_end(arguments);
}

void pp_base_flush(pretty_print_info *pp) {
  pp_write_text_to_stream(pp);
  clear_state(pp);
  std::fflush(pp->output.stream);
}

void pp_base_newline(pretty_print_info *pp) {
  pp->output.text_store += '\n';
  pp->output.line_length = 0;
}

void pp_base_character(pretty_print_info *pp, int c) {
  if (is_wrapping(pp) && pp_base_remaining_character_count_for_line(pp) <= 0) {
    pp_base_newline(pp);
    if (std::isspace(c))
      return;
  }
  pp->output.text_store += static_cast<char>(c);
  ++pp->output.line_length;
}

void pp_base_string(pretty_print_info *pp, const char *text) {
  if (text == nullptr)
    return;
  const char *end = text + std::strlen(text);
  if (is_wrapping(pp))
    wrap_text(pp, text, end);
  else
    pp_base_append_text(pp, text, end);
}

void pp_base_append_text(pretty_print_info *pp, const char *start, const char *end) {
  if (pp->output.line_length == 0) {
    pp_base_emit_prefix(pp);
    if (is_wrapping(pp))
      while (start != end && *start == ' ')
        ++start;
  }
  // A newline inside the text does not start a new line for the count: only
  // pp_base_newline does.
  append_raw(pp, start, end - start);
}

const char *pp_base_formatted_text(pretty_print_info *pp) { return pp->output.text_store.c_str(); }

int pp_base_remaining_character_count_for_line(const pretty_print_info *pp) {
  return pp->effective_line_length - pp->output.line_length;
}

void pp_base_emit_prefix(pretty_print_info *pp) {
  if (!pp->line_prefix || pp->prefix_rule == PREFIX_NEVER)
    return;
  if (pp->prefix_rule == PREFIX_ONCE) {
    if (pp->prefix_emitted) {
      pp_base_indent(pp);
      return;
    }
    pp->indentation += 3;
  }
  append_raw(pp, pp->line_prefix->data(), pp->line_prefix->size());
  pp->prefix_emitted = true;
}

void pp_base_indent(pretty_print_info *pp) {
  for (int i = 0; i < pp->indentation; ++i)
    pp_base_character(pp, ' ');
}
