// The message formatter renders a format string and its arguments into text,
// writes a line prefix in front of it, optionally wraps long lines, and writes
// the result to a stream. Its directives are Kiln's own relatives of printf's
// (quoting, an errno directive, numbered arguments); formatting runs in three
// phases so that every argument is rendered before any text is laid out:
// `pp_base_format` splits the format and renders the arguments,
// `pp_base_output_formatted_text` lays the pieces out.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A format string with its arguments.
struct text_info {
  const char *format;
  va_list *arguments;
  int saved_errno;  // errno when the message was set up, rendered by "%m"
  // Set while a diagnostic is reported, for the extra directive handler.
  unsigned *location_ref;
  void **client_data_ref;
};

enum diagnostic_prefixing_rule_t {
  PREFIX_ONCE = 0,  // prefix on the first line, continuation lines indented
  PREFIX_NEVER = 1,
  PREFIX_EVERY_LINE = 2,
};

// The pieces of one format between phase 1 and phase 3: literal text and one
// piece per argument directive. Lists stack through `previous`, so a nested
// format can run while another is pending.
struct piece_list {
  std::unique_ptr<piece_list> previous;
  std::vector<std::string> pieces;
};

struct output_buffer {
  std::string text_store;  // the text of the current message, until flushed
  std::unique_ptr<piece_list> chunk_stack;
  FILE *stream = stderr;
  int line_length = 0;  // characters appended since the last pp_base_newline
};

struct pretty_print_info;

// Renders a directive the formatter does not know. `spec` is the directive
// text from its conversion letter on; the rendering is appended to `piece`.
// Returns false when it does not know the directive either.
using extra_directive_handler_fn = bool (*)(pretty_print_info *pp, text_info *text,
                                            const char *spec, std::string &piece, int long_count,
                                            bool wide, bool plus, bool hash);

// The default member values are the state pp_construct(pp, nullptr, 0) gives.
struct pretty_print_info {
  output_buffer output;
  std::optional<std::string> line_prefix;
  int effective_line_length = 0;  // the wrapping width actually used
  int indentation = 0;            // spaces at the start of continuation lines
  diagnostic_prefixing_rule_t prefix_rule = PREFIX_ONCE;
  int line_length_limit = 0;  // 0 or less: no wrapping
  extra_directive_handler_fn extra_directive_handler = nullptr;
  bool prefix_emitted = false;  // for the current message
  // The SGR colour of quoted parts (%< %> and %q), from
  // diagnostic_color_init; empty: plain quotes.
  std::string quote_color;
};

// Resets `pp` to write to standard error with `prefix` (null for none) and
// wrapping at `line_length_limit`.
void pp_construct(pretty_print_info *pp, const char *prefix, int line_length_limit);

// Sets (a copy of) `prefix`, null for none, and starts a new message.
void pp_base_set_prefix(pretty_print_info *pp, const char *prefix);
void pp_base_destroy_prefix(pretty_print_info *pp);
void pp_base_set_line_maximum_length(pretty_print_info *pp, int length);

// Phases 1 and 2: splits text->format and renders its arguments, leaving a
// piece list on the chunk stack. A malformed format is an internal error.
void pp_base_format(pretty_print_info *pp, text_info *text);
// Phase 3: lays out the pending piece list; the message must start a line.
void pp_base_output_formatted_text(pretty_print_info *pp);
// Formats and lays out `text` with no prefix and no wrapping.
void pp_base_format_verbatim(pretty_print_info *pp, text_info *text);
// pp_base_format_verbatim of `format` and its arguments.
void pp_verbatim(pretty_print_info *pp, const char *format, ...);

// Writes the text built so far to the stream and flushes it.
void pp_base_flush(pretty_print_info *pp);
void pp_base_newline(pretty_print_info *pp);
void pp_base_character(pretty_print_info *pp, int c);
// Appends `text` (null for nothing), wrapping it when a limit is set.
void pp_base_string(pretty_print_info *pp, const char *text);
// Appends [start, end), writing the prefix first when a line starts.
void pp_base_append_text(pretty_print_info *pp, const char *start, const char *end);
// The text built so far (valid until the next output).
const char *pp_base_formatted_text(pretty_print_info *pp);
int pp_base_remaining_character_count_for_line(const pretty_print_info *pp);
void pp_base_emit_prefix(pretty_print_info *pp);
void pp_base_indent(pretty_print_info *pp);
