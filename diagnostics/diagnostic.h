// Diagnostic reporting: every message Kiln addresses to its user about
// something that went wrong (errors, warnings, notes, fatal and internal
// errors, unimplemented features) is classified by kind, counted, rendered by
// the message formatter with a prefix naming the program and the kind, and
// written to standard error; then the process goes on, exits with status 1
// (fatal error) or exits with status 4 after asking for a bug report (internal
// error). Kiln has no line table: every location is the unknown location 0.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/diagnostic-color.h"
#include "diagnostics/pretty-print.h"

enum diagnostic_t {
  DIAG_UNSPECIFIED = 0,
  DIAG_IGNORED,
  DIAG_FATAL,
  DIAG_INTERNAL,
  DIAG_ERROR,
  DIAG_SORRY,
  DIAG_WARNING,
  DIAG_ANACHRONISM,
  DIAG_NOTE,
  DIAG_DEBUG,
  DIAG_PEDWARN,    // always turned into a warning or an error before printing
  DIAG_PERMERROR,  // likewise
  DIAG_KIND_COUNT,
};

// One diagnostic being reported.
struct diagnostic_info {
  text_info message;
  unsigned location;
  void *client_data;
  diagnostic_t kind;
  int controlling_option;  // option table index; 0 for none
};

struct diagnostic_context;

using diagnostic_starter_fn = void (*)(diagnostic_context *, diagnostic_info *);
using diagnostic_finalizer_fn = void (*)(diagnostic_context *, diagnostic_info *);

// Sets the formatter's prefix for the message; the default on_begin hook.
void default_diagnostic_starter(diagnostic_context *context, diagnostic_info *diagnostic);

// The default member values are the state diagnostic_initialize(context, 0)
// gives. The option-driven settings (warnings_as_errors to error_limit) are
// set only by options that Kiln passes on to the compilers proper, so the
// driver's own diagnostics always use these defaults.
struct diagnostic_context {
  pretty_print_info formatter;
  int kind_counts[DIAG_KIND_COUNT] = {};
  bool warning_turned_error_seen = false;

  bool warnings_as_errors = false;
  bool pedantic_as_errors = false;
  bool suppress_warnings = false;
  bool stop_at_first_error = false;
  bool crash_on_error = false;  // abort instead of exiting
  bool name_controlling_option = false;
  unsigned error_limit = 0;  // 0: no limit

  int option_count = 0;  // option indexes 1..option_count-1 may be classified
  std::vector<diagnostic_t> option_kind_override;
  int permissive_option_index = 0;

  diagnostic_starter_fn on_begin = default_diagnostic_starter;
  diagnostic_finalizer_fn on_end = nullptr;
  void (*on_internal_error)(diagnostic_context *, const char *format, va_list *arguments) = nullptr;
  // Null: every option is enabled.
  int (*is_option_enabled)(int option_index, void *option_state_data) = nullptr;
  void *option_state_data = nullptr;
  // The name appended to a message in brackets; empty for none. Null: none.
  std::string (*get_option_name)(diagnostic_context *, int option_index, diagnostic_t issued_kind,
                                 diagnostic_t kind) = nullptr;

  int reentry_depth = 0;  // reports in progress
  bool suppress_notes = false;

  // The colours of the message kinds (diagnostic_color_init); none: plain.
  std::optional<diagnostic_colors> colors;
};

// The context that error, warning, fatal_error and the other reporting
// functions count and format with. The driver's run points it at the run's
// own context for as long as the run lasts (scoped_global_dc); before and
// after, a context of the process's own stands in, usable before
// diagnostic_initialize, so that no report is lost. It is a process-wide
// pointer because the fatal path and the signal and exit handlers report
// through it, and nothing can hand them the run.
extern diagnostic_context *global_dc;

// For as long as it lives, global_dc names `context`; then the context it
// named before again.
class scoped_global_dc {
 public:
  explicit scoped_global_dc(diagnostic_context &context) : outer_(global_dc) {
    global_dc = &context;
  }
  ~scoped_global_dc() { global_dc = outer_; }
  scoped_global_dc(const scoped_global_dc &) = delete;
  scoped_global_dc &operator=(const scoped_global_dc &) = delete;

 private:
  diagnostic_context *outer_;
};

// The program name in front of every message; "kiln" until the driver sets it.
extern const char *progname;

// Resets `context` to its initial state, with `option_count` classifiable
// option indexes.
void diagnostic_initialize(diagnostic_context *context, int option_count);

void error(const char *format, ...);
void error_at(unsigned location, const char *format, ...);
// True when the warning was printed.
bool warning(int option_index, const char *format, ...);
bool warning_at(unsigned location, int option_index, const char *format, ...);
void inform(unsigned location, const char *format, ...);
void sorry(const char *format, ...);
[[noreturn]] void fatal_error(const char *format, ...);
[[noreturn]] void internal_error(const char *format, ...);
// The failure of an internal consistency check.
[[noreturn]] void fancy_abort(const char *file, int line, const char *function);
// Formats with the host's printf rules straight to `stream`: no prefix, no count.
void fnotice(FILE *stream, const char *format, ...);
// True when an error or a sorry has been counted.
bool seen_error();
// Prints the warnings-as-errors summary line if a warning became an error.
void diagnostic_finish(diagnostic_context *context);

void diagnostic_set_info(diagnostic_info *diagnostic, const char *format, va_list *arguments,
                         unsigned location, diagnostic_t kind);
// Reports one diagnostic; false when it was suppressed.
bool diagnostic_report_diagnostic(diagnostic_context *context, diagnostic_info *diagnostic);
// Makes diagnostics controlled by `option_index` of kind `new_kind`; returns
// the previous kind. Without a line table a classification holds at every
// location, so `location` only names where it was asked for.
diagnostic_t diagnostic_classify_diagnostic(diagnostic_context *context, int option_index,
                                            diagnostic_t new_kind, unsigned location);
// The message prefix: the program name and the kind text.
std::string diagnostic_build_prefix(diagnostic_context *context, const diagnostic_info *diagnostic);

#define kiln_assert(EXPR) ((EXPR) ? (void)0 : fancy_abort(__FILE__, __LINE__, __func__))
#define kiln_unreachable() fancy_abort(__FILE__, __LINE__, __func__)
