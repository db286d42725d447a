/*
 * Turns a colour rule and the KILN_COLORS text into SGR strings for a diagnostic context and its
 * formatter, and wraps text in the escape sequences. diagnostic_color_init calls
 * parse_diagnostic_colors, which starts from the defaults and overwrites them entry by entry. An
 * unset context->colors then means plain output.
 */
#include "diagnostics/diagnostic-color.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "host/terminal.h"

const char color_end[] = "\033[m\033[K";

std::string color_start(const std::string &sgr) { return "\033[" + sgr + "m\033[K"; }

std::string colorize(const std::string &sgr, const std::string &text) {
  // With an empty sgr, color_start would still emit a reset and an erase, so plain text bypasses
  // both sequences.
  if (sgr.empty())
    return text;
  return color_start(sgr) + text + color_end;
}

namespace {

// Only numbers and ";" may go into an escape sequence.
bool is_sgr(std::string_view text) {
  // Empty text passes too, so "note=" makes notes plain.
  return text.find_first_not_of("0123456789;") == std::string_view::npos;
}

std::string *color_of_key(diagnostic_colors &colors, std::string_view key) {
  if (key == "error")
    return &colors.error;
  if (key == "warning")
    return &colors.warning;
  if (key == "note")
    return &colors.note;
  if (key == "quote")
    return &colors.quote;
  return nullptr;
}

}  // namespace

std::optional<diagnostic_colors> parse_diagnostic_colors(const char *text) {
  diagnostic_colors colors;
  if (text == nullptr)
    return colors;
  if (*text == '\0')
    return std::nullopt;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    // After the last entry colon is npos, and npos + 1 wraps to 0, which would parse the same text
    // forever.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    size_t equals = entry.find('=');
    if (equals == std::string_view::npos)
      continue;
    std::string_view sgr = entry.substr(equals + 1);
    if (std::string *color = color_of_key(colors, entry.substr(0, equals)); color && is_sgr(sgr))
      color->assign(sgr);
  }
  return colors;
}

void diagnostic_color_init(diagnostic_context *context, diagnostic_color_rule_t rule) {
  // Cleared first, so the early return leaves no colours from a previous call.
  context->colors.reset();
  context->formatter.quote_color.clear();
  FILE *stream = context->formatter.output.stream;
  if (rule == DIAGNOSTICS_COLOR_NO ||
      (rule == DIAGNOSTICS_COLOR_AUTO && !host::is_color_terminal(stream)))
    return;
  context->colors = parse_diagnostic_colors(std::getenv("KILN_COLORS"));
  if (context->colors)
    context->formatter.quote_color = context->colors->quote;
}
