#include "diagnostics/diagnostic.h"

#include <cerrno>
#include <cstdlib>

#include "configuration.h"
#include "host/host-conventions.h"
#include "host/xmalloc.h"

const char *progname = "kiln";

namespace {

// What global_dc names outside a run.
diagnostic_context the_diagnostic_context;

// Kiln has no line table, so the current location never moves from unknown.
constexpr unsigned input_location = 0;

constexpr const char *kind_texts[DIAG_KIND_COUNT] = {
    "",                           // DIAG_UNSPECIFIED
    "",                           // DIAG_IGNORED
    "fatal error: ",              // DIAG_FATAL
    "internal compiler error: ",  // DIAG_INTERNAL
    "error: ",                    // DIAG_ERROR
    "sorry, unimplemented: ",     // DIAG_SORRY
    "warning: ",                  // DIAG_WARNING
    "anachronism: ",              // DIAG_ANACHRONISM
    "note: ",                     // DIAG_NOTE
    "debug: ",                    // DIAG_DEBUG
    "pedwarn: ",                  // DIAG_PEDWARN
    "permerror: ",                // DIAG_PERMERROR
};

bool is_kind(diagnostic_t kind) { return kind >= 0 && kind < DIAG_KIND_COUNT; }

// The colour of a kind's text: errors of every sort in the error colour.
const std::string &color_of_kind(const diagnostic_colors &colors, diagnostic_t kind) {
  static const std::string plain;
  switch (kind) {
    case DIAG_FATAL:
    case DIAG_INTERNAL:
    case DIAG_ERROR:
    case DIAG_SORRY:
    case DIAG_PERMERROR:
      return colors.error;
    case DIAG_WARNING:
    case DIAG_ANACHRONISM:
    case DIAG_PEDWARN:
      return colors.warning;
    case DIAG_NOTE:
    case DIAG_DEBUG:
      return colors.note;
    default:
      return plain;
  }
}

// The kind's text, its closing blank outside the colour.
std::string kind_text(const diagnostic_context *context, diagnostic_t kind) {
  std::string text = kind_texts[kind];
  if (!context->colors || text.empty())
    return text;
  text.pop_back();
  return colorize(color_of_kind(*context->colors, kind), text) + " ";
}

int errors_and_sorries(const diagnostic_context *context) {
  return context->kind_counts[DIAG_ERROR] + context->kind_counts[DIAG_SORRY];
}

void end_line_and_flush(pretty_print_info *formatter) {
  pp_base_newline(formatter);
  pp_base_flush(formatter);
}

// This host has no backtrace facility, so an internal error prints no frames
// and the request to include the backtrace never appears.
[[noreturn]] void internal_error_after_output(diagnostic_context *context) {
  if (context->crash_on_error)
    std::abort();
  fnotice(stderr,
          "Please submit a full bug report,\n"
          "with preprocessed source if appropriate.\n");
  fnotice(stderr, "See %s for instructions.\n", KILN_BUGURL);
  host::xexit(4);
}

// A diagnostic reported while another is being reported, other than an
// internal error raised by the first report.
[[noreturn]] void error_recursion(diagnostic_context *context) {
  if (context->reentry_depth <= 2)
    end_line_and_flush(&context->formatter);
  fnotice(stderr, "Internal compiler error: Error reporting routines re-entered.\n");
  internal_error_after_output(context);
}

[[noreturn]] void finish_and_exit(diagnostic_context *context) {
  diagnostic_finish(context);
  host::xexit(1);
}

void diagnostic_action_after_output(diagnostic_context *context, diagnostic_info *diagnostic) {
  switch (diagnostic->kind) {
    case DIAG_WARNING:
    case DIAG_ANACHRONISM:
    case DIAG_NOTE:
    case DIAG_DEBUG:
      return;
    case DIAG_ERROR:
    case DIAG_SORRY: {
      if (context->crash_on_error)
        std::abort();
      if (context->stop_at_first_error) {
        fnotice(stderr, "compilation terminated due to -Wfatal-errors.\n");
        finish_and_exit(context);
      }
      unsigned counted = errors_and_sorries(context);
      if (context->error_limit != 0 && counted >= context->error_limit) {
        fnotice(stderr, "compilation terminated due to -fmax-errors=%u.\n", context->error_limit);
        finish_and_exit(context);
      }
      return;
    }
    case DIAG_FATAL:
      if (context->crash_on_error)
        std::abort();
      diagnostic_finish(context);
      fnotice(stderr, "compilation terminated.\n");
      host::xexit(1);
    case DIAG_INTERNAL:
      internal_error_after_output(context);
    default:
      kiln_unreachable();
  }
}

// Applies the per-option classification to a diagnostic with a controlling
// option; false when the option is disabled or its diagnostics are ignored.
bool apply_option_classification(diagnostic_context *context, diagnostic_info *diagnostic) {
  int option = diagnostic->controlling_option;
  if (option == 0 || option == context->permissive_option_index)
    return true;
  if (context->is_option_enabled != nullptr &&
      context->is_option_enabled(option, context->option_state_data) == 0)
    return false;
  if (option > 0 && option < context->option_count &&
      context->option_kind_override[option] != DIAG_UNSPECIFIED)
    diagnostic->kind = context->option_kind_override[option];
  return diagnostic->kind != DIAG_IGNORED;
}

// Without a line table the location of every diagnostic is unknown, so the
// line names no file and no line; the program name stands in the file place
// and, as in the prefix of every location-less message, the line part is left
// out.
[[noreturn]] void bail_out_after_earlier_errors() {
  fnotice(stderr, "%s: confused by earlier errors, bailing out\n", progname);
  host::xexit(4);
}

// Formats the message and writes it, with its prefix, as one line.
void print_diagnostic(diagnostic_context *context, diagnostic_info *diagnostic) {
  pretty_print_info *formatter = &context->formatter;
  pp_base_format(formatter, &diagnostic->message);
  context->on_begin(context, diagnostic);
  pp_base_output_formatted_text(formatter);
  // No caret line: there is no line table to show a source line from.
  if (context->on_end != nullptr)
    context->on_end(context, diagnostic);
  pp_base_destroy_prefix(formatter);
  end_line_and_flush(formatter);
}

bool report_at(unsigned location, int option_index, diagnostic_t kind, const char *format,
               va_list *arguments) {
  diagnostic_info diagnostic;
  diagnostic_set_info(&diagnostic, format, arguments, location, kind);
  diagnostic.controlling_option = option_index;
  return diagnostic_report_diagnostic(global_dc, &diagnostic);
}

// Trims the path of a failed check's source file to the part that differs
// from the path of this file, from the directory separator before it on:
// a file beside this one prints as its bare name.
const char *trim_filename(const char *name) {
  static const char this_file[] = __FILE__;
  const char *p = name;
  const char *q = this_file;
  while (p[0] == '.' && p[1] == '.' && host::is_dir_separator(p[2]))
    p += 3;
  while (q[0] == '.' && q[1] == '.' && host::is_dir_separator(q[2]))
    q += 3;
  while (*p != '\0' && *p == *q)
    ++p, ++q;
  while (p > name && !host::is_dir_separator(p[-1]))
    --p;
  return p;
}

}  // namespace

diagnostic_context *global_dc = &the_diagnostic_context;

void default_diagnostic_starter(diagnostic_context *context, diagnostic_info *diagnostic) {
  // No include chain to describe: the location is unknown.
  pp_base_set_prefix(&context->formatter, diagnostic_build_prefix(context, diagnostic).c_str());
}

std::string diagnostic_build_prefix(diagnostic_context *context,
                                    const diagnostic_info *diagnostic) {
  kiln_assert(is_kind(diagnostic->kind));
  // No location names a file, so every prefix is the location-less one.
  return std::string(progname) + ": " + kind_text(context, diagnostic->kind);
}

void diagnostic_initialize(diagnostic_context *context, int option_count) {
  *context = diagnostic_context{};
  context->option_count = option_count;
  context->option_kind_override.assign(option_count > 0 ? option_count : 0, DIAG_UNSPECIFIED);
}

void diagnostic_set_info(diagnostic_info *diagnostic, const char *format, va_list *arguments,
                         unsigned location, diagnostic_t kind) {
  diagnostic->message = {format, arguments, errno, nullptr, nullptr};
  diagnostic->location = location;
  diagnostic->client_data = nullptr;
  diagnostic->kind = kind;
  diagnostic->controlling_option = 0;
}

bool diagnostic_report_diagnostic(diagnostic_context *context, diagnostic_info *diagnostic) {
  diagnostic_t issued_kind = diagnostic->kind;
  if (diagnostic->kind == DIAG_WARNING || diagnostic->kind == DIAG_PEDWARN) {
    // No location lies in a system header, so only the setting can suppress.
    if (context->suppress_warnings)
      return false;
  }
  if (diagnostic->kind == DIAG_PEDWARN) {
    diagnostic->kind = context->pedantic_as_errors ? DIAG_ERROR : DIAG_WARNING;
    issued_kind = diagnostic->kind;
  }
  if (diagnostic->kind == DIAG_NOTE && context->suppress_notes)
    return false;

  if (context->reentry_depth > 0) {
    // An internal error raised while printing another diagnostic is let
    // through once, after ending what the first one had written.
    if (diagnostic->kind == DIAG_INTERNAL && context->reentry_depth == 1)
      end_line_and_flush(&context->formatter);
    else
      error_recursion(context);
  }

  if (context->warnings_as_errors && diagnostic->kind == DIAG_WARNING)
    diagnostic->kind = DIAG_ERROR;
  if (!apply_option_classification(context, diagnostic))
    return false;
  if (issued_kind == DIAG_WARNING && diagnostic->kind == DIAG_ERROR)
    context->warning_turned_error_seen = true;

  ++context->reentry_depth;
  if (diagnostic->kind == DIAG_INTERNAL) {
    if (errors_and_sorries(context) > 0 && !context->crash_on_error)
      bail_out_after_earlier_errors();
    if (context->on_internal_error != nullptr)
      context->on_internal_error(context, diagnostic->message.format,
                                 diagnostic->message.arguments);
  }
  kiln_assert(is_kind(diagnostic->kind));
  ++context->kind_counts[diagnostic->kind];

  const char *saved_format = diagnostic->message.format;
  std::string format_with_option_name;
  if (context->name_controlling_option && context->get_option_name != nullptr) {
    std::string name = context->get_option_name(context, diagnostic->controlling_option,
                                                issued_kind, diagnostic->kind);
    if (!name.empty()) {
      format_with_option_name = std::string(saved_format) + " [" + name + "]";
      diagnostic->message.format = format_with_option_name.c_str();
    }
  }
  diagnostic->message.location_ref = &diagnostic->location;
  diagnostic->message.client_data_ref = &diagnostic->client_data;
  diagnostic->client_data = nullptr;

  print_diagnostic(context, diagnostic);
  diagnostic_action_after_output(context, diagnostic);

  diagnostic->message.format = saved_format;
  diagnostic->client_data = nullptr;
  --context->reentry_depth;
  return true;
}

diagnostic_t diagnostic_classify_diagnostic(diagnostic_context *context, int option_index,
                                            diagnostic_t new_kind, unsigned location) {
  if (option_index < 1 || option_index >= context->option_count || !is_kind(new_kind))
    return DIAG_UNSPECIFIED;
  diagnostic_t previous = context->option_kind_override[option_index];
  context->option_kind_override[option_index] = new_kind;
  return previous;
}

void diagnostic_finish(diagnostic_context *context) {
  if (!context->warning_turned_error_seen)
    return;
  pp_verbatim(&context->formatter,
              context->warnings_as_errors ? "%s: all warnings being treated as errors"
                                          : "%s: some warnings being treated as errors",
              progname);
  end_line_and_flush(&context->formatter);
}

bool seen_error() { return errors_and_sorries(global_dc) > 0; }

void error(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  report_at(input_location, 0, DIAG_ERROR, format, &arguments);
  va_end(arguments);
}

void error_at(unsigned location, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  report_at(location, 0, DIAG_ERROR, format, &arguments);
  va_end(arguments);
}

bool warning(int option_index, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  bool printed = report_at(input_location, option_index, DIAG_WARNING, format, &arguments);
  va_end(arguments);
  return printed;
}

bool warning_at(unsigned location, int option_index, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  bool printed = report_at(location, option_index, DIAG_WARNING, format, &arguments);
  va_end(arguments);
  return printed;
}

void inform(unsigned location, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  report_at(location, 0, DIAG_NOTE, format, &arguments);
  va_end(arguments);
}

void sorry(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  report_at(input_location, 0, DIAG_SORRY, format, &arguments);
  va_end(arguments);
}

void fatal_error(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  report_at(input_location, 0, DIAG_FATAL, format, &arguments);
  va_end(arguments);
  kiln_unreachable();
}

void internal_error(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  report_at(input_location, 0, DIAG_INTERNAL, format, &arguments);
  va_end(arguments);
  kiln_unreachable();
}

void fancy_abort(const char *file, int line, const char *function) {
  internal_error("in %s, at %s:%d", function, trim_filename(file), line);
}

void fnotice(FILE *stream, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
}
