// Colour in Kiln's own diagnostics: on a terminal the kind of a message
// ("error:", "warning:", "note:") and its quoted parts (the %< %> and %q
// directives) are shown in colour, written as the terminal's SGR escape
// sequences. Whether to colour comes from the colour options (never, always,
// or auto: only when standard error is a colour terminal); the colours come
// from the environment variable KILN_COLORS. The text between the sequences
// is exactly the plain text.
//
// KILN_COLORS is a list of KEY=SGR entries separated by ":", for example
// "error=01;31:warning=01;35:note=01;36:quote=01" (the defaults). The keys
// are error (also fatal errors, internal errors and sorry), warning, note
// and quote; SGR is a list of numbers separated by ";", and an empty SGR
// leaves that part plain. Keys not given keep their default colour; entries
// of another form are ignored. An empty KILN_COLORS switches colour off,
// whatever the options say.
#pragma once

#include <optional>
#include <string>

enum diagnostic_color_rule_t {
  DIAGNOSTICS_COLOR_NO = 0,
  DIAGNOSTICS_COLOR_YES = 1,
  DIAGNOSTICS_COLOR_AUTO = 2,
};

// The SGR parameters of each coloured part; empty for a plain part.
struct diagnostic_colors {
  std::string error = "01;31";
  std::string warning = "01;35";
  std::string note = "01;36";
  std::string quote = "01";
};

// The colours that a KILN_COLORS value gives (null: the variable is not
// set, so the defaults); none when the value switches colour off.
std::optional<diagnostic_colors> parse_diagnostic_colors(const char *text);

// The sequence that starts the colour of `sgr` parameters, and the one that
// ends any colour.
std::string color_start(const std::string &sgr);
extern const char color_end[];

// Text wrapped in the colour of `sgr`; the text alone when `sgr` is empty.
std::string colorize(const std::string &sgr, const std::string &text);

struct diagnostic_context;

// Decides whether `context` colours its messages: by `rule`, whether
// standard error is a colour terminal, and KILN_COLORS.
void diagnostic_color_init(diagnostic_context *context, diagnostic_color_rule_t rule);
