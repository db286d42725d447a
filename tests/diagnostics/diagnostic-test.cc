/*
 * Drives the reporting functions through the shared context `global_dc` and compares what reaches
 * standard error, character for character, with literal text. Cases sit in tables of functions or
 * lambdas without captures; the loops initialize the context again where rows report in this
 * process, so that counts and flags do not leak between rows. Reports that return are captured in
 * process, and those that end the process run in a death test's child, where the exit status is
 * checked too. A change to a message's wording or to an exit status therefore has to be made here
 * as well.
 */
#include "diagnostics/diagnostic.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "tests/diagnostics/expected-output.h"

namespace {

using diagnostics_test::bug_report_request;
using diagnostics_test::exactly;
using diagnostics_test::exactly_with_line;

// Every test starts from the context's initial state.
class DiagnosticTest : public testing::Test {
 protected:
  void SetUp() override {
    diagnostic_initialize(global_dc, 0);
    // The program name is a global outside the context, and one test below changes it, so it is
    // set again for every test; the expected texts start with it.
    progname = "kiln";
  }
};

// Runs `report` and returns what it wrote. The parameter is a plain function pointer, so a lambda
// that captures locals does not convert to it; state has to travel through `global_dc` or `errno`.
// `report` must return: one that ends the process would take the test program with it and belongs
// in a death test.
std::string captured_stderr_of(void (*report)()) {
  testing::internal::CaptureStderr();
  report();
  return testing::internal::GetCapturedStderr();
}

struct entry_point_case {
  const char *name;
  void (*report)();
  diagnostic_t kind;
  const char *expected;
  // The answer expected from seen_error() after this one report: true for errors and for "sorry",
  // false for warnings and notes.
  bool counts_as_error;
};

// The warning rows also check the return value inside the lambda, because the loop sees only the
// printed text and the counts.
const entry_point_case entry_point_cases[] = {
    {"error", [] { error("cannot find %qs", "crt0.o"); }, DIAG_ERROR,
     "kiln: error: cannot find 'crt0.o'\n", true},
    {"error_at", [] { error_at(0, "%d inputs", 3); }, DIAG_ERROR, "kiln: error: 3 inputs\n", true},
    {"warning", [] { EXPECT_TRUE(warning(0, "%s ignored", "-Werror")); }, DIAG_WARNING,
     "kiln: warning: -Werror ignored\n", false},
    {"warning_at", [] { EXPECT_TRUE(warning_at(0, 0, "unused")); }, DIAG_WARNING,
     "kiln: warning: unused\n", false},
    {"inform", [] { inform(0, "see %<-v%>"); }, DIAG_NOTE, "kiln: note: see '-v'\n", false},
    {"sorry", [] { sorry("%s", "-fdump"); }, DIAG_SORRY, "kiln: sorry, unimplemented: -fdump\n",
     true},
};

TEST_F(DiagnosticTest, EachEntryPointPrintsOneLineAndCountsItsKind) {
  for (const entry_point_case &c : entry_point_cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole loop. Without this call the count for `error_at` would be 2
    // after the `error` row, and seen_error() would still be true in the warning rows.
    diagnostic_initialize(global_dc, 0);
    EXPECT_EQ(captured_stderr_of(c.report), c.expected);
    EXPECT_EQ(global_dc->kind_counts[c.kind], 1);
    EXPECT_EQ(seen_error(), c.counts_as_error);
  }
}

// A fresh context neither stops at the first error nor has a limit that three errors reach; the
// ending cases further down set both.
TEST_F(DiagnosticTest, EveryErrorIsPrintedAndCounted) {
  EXPECT_EQ(captured_stderr_of([] {
              error("first");
              error("second");
              error("third");
            }),
            "kiln: error: first\nkiln: error: second\nkiln: error: third\n");
  EXPECT_EQ(global_dc->kind_counts[DIAG_ERROR], 3);
}

TEST_F(DiagnosticTest, PrefixNamesTheProgram) {
  progname = "powerpc-eabi-kiln";
  EXPECT_EQ(captured_stderr_of([] { error("%s", "oops"); }), "powerpc-eabi-kiln: error: oops\n");
}

// `errno` is set inside the lambda, right before the report, so that starting the capture cannot
// overwrite it.
TEST_F(DiagnosticTest, ErrnoDirectiveRendersTheErrnoOfTheReport) {
  EXPECT_EQ(captured_stderr_of([] {
              errno = ENOENT;
              error("%s: %m", "crt0.o");
            }),
            "kiln: error: crt0.o: No such file or directory\n");
}

TEST_F(DiagnosticTest, InitializingAgainResetsTheContext) {
  // The captured text is dropped; this call only dirties the context with an error, a flag and a
  // warning turned into an error.
  captured_stderr_of([] {
    error("e");
    global_dc->warnings_as_errors = true;
    warning(0, "w");
  });
  global_dc->kind_counts[DIAG_ERROR] += 1;  // as the driver does for a failed input
  diagnostic_initialize(global_dc, 0);
  EXPECT_FALSE(seen_error());
  // Two leftovers would show here: a surviving `warnings_as_errors` would print "error: w", and a
  // surviving record of the turned warning would make diagnostic_finish add its line about
  // warnings treated as errors.
  EXPECT_EQ(captured_stderr_of([] {
              warning(0, "w");
              diagnostic_finish(global_dc);
            }),
            "kiln: warning: w\n");
}

// Reports one diagnostic of `kind` through the general entry point.
bool report_kind(diagnostic_t kind, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  diagnostic_info diagnostic;
  // The diagnostic is handed the address of `arguments`, so va_end has to wait until the report is
  // done; the result is kept in `printed` for that reason.
  diagnostic_set_info(&diagnostic, format, &arguments, 0, kind);
  bool printed = diagnostic_report_diagnostic(global_dc, &diagnostic);
  va_end(arguments);
  return printed;
}

struct kind_case {
  const char *name;
  void (*setup)(diagnostic_context *);
  diagnostic_t kind;
  const char *expected;  // empty when suppressed
};

// Fills the `setup` column so that the loop can call it without testing for null.
void no_setup(diagnostic_context *) {}

const kind_case kind_cases[] = {
    {"pedantic warning", no_setup, DIAG_PEDWARN, "kiln: warning: m\n"},
    {"pedantic error", [](diagnostic_context *c) { c->pedantic_as_errors = true; }, DIAG_PEDWARN,
     "kiln: error: m\n"},
    {"anachronism", no_setup, DIAG_ANACHRONISM, "kiln: anachronism: m\n"},
    {"debug", no_setup, DIAG_DEBUG, "kiln: debug: m\n"},
    {"suppressed warning", [](diagnostic_context *c) { c->suppress_warnings = true; }, DIAG_WARNING,
     ""},
    {"suppressed pedantic warning", [](diagnostic_context *c) { c->suppress_warnings = true; },
     DIAG_PEDWARN, ""},
    {"suppressed note", [](diagnostic_context *c) { c->suppress_notes = true; }, DIAG_NOTE, ""},
    {"warning as error", [](diagnostic_context *c) { c->warnings_as_errors = true; }, DIAG_WARNING,
     "kiln: error: m\n"},
};

TEST_F(DiagnosticTest, KindsAreTurnedOrSuppressedBeforePrinting) {
  for (const kind_case &c : kind_cases) {
    SCOPED_TRACE(c.name);
    diagnostic_initialize(global_dc, 0);
    // Has to follow diagnostic_initialize, which would clear the flag that the row sets.
    c.setup(global_dc);
    testing::internal::CaptureStderr();
    bool printed = report_kind(c.kind, "%s", "m");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    // The first character of `expected` is the terminator exactly when the text is empty, so the
    // return value must agree with whether anything was printed.
    EXPECT_EQ(printed, *c.expected != '\0');
  }
}

TEST_F(DiagnosticTest, FinishSaysHowWarningsBecameErrors) {
  EXPECT_EQ(captured_stderr_of([] {
              global_dc->warnings_as_errors = true;
              warning(0, "w");
              diagnostic_finish(global_dc);
            }),
            "kiln: error: w\nkiln: all warnings being treated as errors\n");
  // A warning turned into an error counts as an error.
  EXPECT_TRUE(seen_error());

  // Starts afresh with 8 options so that index 3 is in range. Only that option is turned into an
  // error this time, which changes the closing line from "all warnings" to "some warnings".
  diagnostic_initialize(global_dc, 8);
  EXPECT_EQ(captured_stderr_of([] {
              diagnostic_classify_diagnostic(global_dc, 3, DIAG_ERROR, 0);
              warning(3, "w");
              diagnostic_finish(global_dc);
            }),
            "kiln: error: w\nkiln: some warnings being treated as errors\n");
}

TEST_F(DiagnosticTest, ClassificationReturnsThePreviousKind) {
  diagnostic_initialize(global_dc, 8);
  // Each call returns the kind that the call before it stored for option 3, starting from
  // DIAG_UNSPECIFIED; the differing locations in the last argument do not disturb the chain.
  EXPECT_EQ(diagnostic_classify_diagnostic(global_dc, 3, DIAG_ERROR, 0), DIAG_UNSPECIFIED);
  EXPECT_EQ(diagnostic_classify_diagnostic(global_dc, 3, DIAG_NOTE, 0), DIAG_ERROR);
  EXPECT_EQ(diagnostic_classify_diagnostic(global_dc, 3, DIAG_IGNORED, 10), DIAG_NOTE);
  EXPECT_EQ(diagnostic_classify_diagnostic(global_dc, 3, DIAG_WARNING, 20), DIAG_IGNORED);
  // Out of range: the index 0, the option count, a kind above the last.
  EXPECT_EQ(diagnostic_classify_diagnostic(global_dc, 0, DIAG_ERROR, 0), DIAG_UNSPECIFIED);
  EXPECT_EQ(diagnostic_classify_diagnostic(global_dc, 8, DIAG_ERROR, 0), DIAG_UNSPECIFIED);
  EXPECT_EQ(diagnostic_classify_diagnostic(global_dc, 4, DIAG_KIND_COUNT, 0), DIAG_UNSPECIFIED);
  // Option 4 still reads as unspecified, so the rejected call above stored nothing.
  EXPECT_EQ(diagnostic_classify_diagnostic(global_dc, 4, DIAG_ERROR, 0), DIAG_UNSPECIFIED);
}

TEST_F(DiagnosticTest, TheLatestClassificationHoldsEverywhere) {
  diagnostic_initialize(global_dc, 8);
  diagnostic_classify_diagnostic(global_dc, 4, DIAG_IGNORED, 0);
  diagnostic_classify_diagnostic(global_dc, 4, DIAG_NOTE, 30);
  diagnostic_classify_diagnostic(global_dc, 5, DIAG_IGNORED, 10);
  diagnostic_classify_diagnostic(global_dc, 3, DIAG_ERROR, 0);
  // Storing DIAG_UNSPECIFIED takes back the error set one line earlier, which is why option 3 is
  // expected to print as a plain warning.
  diagnostic_classify_diagnostic(global_dc, 3, DIAG_UNSPECIFIED, 0);

  struct {
    unsigned location;
    int option;
    const char *expected;
  } cases[] = {
      {0, 4, "kiln: note: w\n"},  // the later change, whatever its location
      {5, 4, "kiln: note: w\n"},
      {0, 5, ""},  // ignored
      {45, 5, ""},
      {0, 3, "kiln: warning: w\n"},  // back to the issued kind
      {0, 6, "kiln: warning: w\n"},  // never classified
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << " at " << c.location);
    testing::internal::CaptureStderr();
    bool printed = warning_at(c.location, c.option, "w");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    EXPECT_EQ(printed, *c.expected != '\0');
  }
}

TEST_F(DiagnosticTest, ControllingOptionHooks) {
  diagnostic_initialize(global_dc, 8);
  diagnostic_classify_diagnostic(global_dc, 3, DIAG_ERROR, 0);
  // Only option 3 is enabled. The hook would answer 0 for option 0 as well, yet the warning
  // without an option is expected to print, so that answer does not silence it.
  global_dc->is_option_enabled = [](int option, void *) { return option == 3 ? 1 : 0; };
  global_dc->name_controlling_option = true;
  global_dc->get_option_name = [](diagnostic_context *, int option, diagnostic_t issued,
                                  diagnostic_t kind) -> std::string {
    if (option != 3)
      return "";
    // The hook gets both the kind the report was issued with and the kind it ended up as. Option 3
    // is issued as a warning and classified as an error, hence "-Werror=three" in the brackets.
    return issued == DIAG_WARNING && kind == DIAG_ERROR ? "-Werror=three" : "-Wthree";
  };
  EXPECT_EQ(captured_stderr_of([] {
              EXPECT_FALSE(warning(2, "disabled"));
              EXPECT_TRUE(warning(3, "%d%%", 50));
              EXPECT_TRUE(warning(0, "no option"));
            }),
            "kiln: error: 50% [-Werror=three]\nkiln: warning: no option\n");

  // The permissive option escapes every classification.
  global_dc->permissive_option_index = 3;
  // Drops the bracketed option name from the text. Option 3 is still classified as an error from
  // above, so the "warning" label shows that the permissive index takes precedence.
  global_dc->name_controlling_option = false;
  EXPECT_EQ(captured_stderr_of([] { warning(3, "permitted"); }), "kiln: warning: permitted\n");
}

// Reports made while a report is in progress: the formatter's extra handler
// runs in the middle of formatting the outer message.
bool report_from_the_formatter(pretty_print_info *, text_info *, const char *spec, std::string &,
                               int, bool, bool, bool) {
  // "%W" in the outer message starts a nested warning; any other unknown directive, "%I" in the
  // table, starts a nested internal error.
  if (*spec == 'W')
    warning(0, "nested");
  else
    internal_error("nested %s", "failure");
  return true;
}

void install_nested_reports() {
  global_dc->formatter.extra_directive_handler = report_from_the_formatter;
}

// These two are named functions because the report prints the enclosing function's name; renaming
// one means changing its row in the table.
void failing_check(int value) { kiln_assert(value > 0); }
void unreachable_place() { kiln_unreachable(); }

struct ending_case {
  const char *name;
  void (*report)();
  // In the table, 1 goes with fatal errors and with stopping at an error or at the limit, and 4
  // with internal errors.
  int status;
  std::string expected;
  // When set, a line number stands between `expected` and this text.
  std::string after_line = {};
};

// Each lambda runs in a death test's child, so the flags and hooks it sets need no undoing.
const ending_case ending_cases[] = {
    {"fatal error", [] { fatal_error("no input files"); }, 1,
     "kiln: fatal error: no input files\ncompilation terminated.\n"},
    {"fatal error after a warning became an error",
     [] {
       global_dc->warnings_as_errors = true;
       warning(0, "w");
       fatal_error("f");
     },
     1,
     "kiln: error: w\nkiln: fatal error: f\nkiln: all warnings being treated as errors\n"
     "compilation terminated.\n"},
    {"internal error", [] { internal_error("bad %s", "state"); }, 4,
     "kiln: internal compiler error: bad state\n" + bug_report_request},
    {"internal error after an error",
     [] {
       // Once an error has been counted, the internal error's own text and the bug-report request
       // give way to the "confused" line, while the status stays 4. A "sorry" has the same effect
       // in the next row.
       error("first");
       internal_error("second");
     },
     4, "kiln: error: first\nkiln: confused by earlier errors, bailing out\n"},
    {"internal error after a sorry",
     [] {
       sorry("first");
       internal_error("second");
     },
     4, "kiln: sorry, unimplemented: first\nkiln: confused by earlier errors, bailing out\n"},
    {"internal error hook",
     [] {
       // The hook runs before the standard report and gets the format unexpanded: it prints
       // "broken %d", and the report then prints "broken 1".
       global_dc->on_internal_error = [](diagnostic_context *, const char *format, va_list *) {
         std::fprintf(stderr, "hook: %s\n", format);
       };
       internal_error("broken %d", 1);
     },
     4, "hook: broken %d\nkiln: internal compiler error: broken 1\n" + bug_report_request},
    {"stop at the first error",
     [] {
       global_dc->stop_at_first_error = true;
       error("e");
     },
     1, "kiln: error: e\ncompilation terminated due to -Wfatal-errors.\n"},
    {"error limit",
     [] {
       // Errors and "sorry" share the limit and warnings do not count: `sorry` makes 1, the
       // warning leaves it at 1, and `error` makes 2 and ends the run.
       global_dc->error_limit = 2;
       sorry("a");
       warning(0, "w");
       error("b");
     },
     1,
     "kiln: sorry, unimplemented: a\nkiln: warning: w\nkiln: error: b\n"
     "compilation terminated due to -fmax-errors=2.\n"},
    {"failed check", [] { failing_check(0); }, 4,
     "kiln: internal compiler error: in failing_check, at tests/diagnostics/diagnostic-test.cc:",
     "\n" + bug_report_request},
    {"unreachable place", [] { unreachable_place(); }, 4,
     "kiln: internal compiler error: in unreachable_place, at "
     "tests/diagnostics/diagnostic-test.cc:",
     "\n" + bug_report_request},
    {"kind without an after-output action", [] { report_kind(DIAG_IGNORED, "x"); }, 4,
     "kiln: x\n\nkiln: internal compiler error: in diagnostic_action_after_output, at "
     "diagnostic.cc:",
     "\n" + bug_report_request},
    {"malformed format in an error (already counted)", [] { error("%"); }, 4,
     "\nkiln: confused by earlier errors, bailing out\n"},
    {"report while reporting",
     [] {
       // The nested warning arrives while "outer" is still being formatted, so that word is absent
       // from the expected text, which begins with the line end.
       install_nested_reports();
       inform(0, "outer %W");
     },
     4, "\nInternal compiler error: Error reporting routines re-entered.\n" + bug_report_request},
    {"internal error while reporting",
     [] {
       // The outer report is a note, which is not counted as an error, so the nested internal
       // error prints in full. With an outer error it would be the "confused" line, as in the
       // malformed-format row.
       install_nested_reports();
       inform(0, "outer %I");
     },
     4, "\nkiln: internal compiler error: nested failure\n" + bug_report_request},
};

// GoogleTest runs suites whose names end in DeathTest before the others, which keeps the forks
// ahead of tests that might start threads.
class DiagnosticDeathTest : public DiagnosticTest {};

// The threadsafe style runs the statement in a freshly started process, where
// nothing has called diagnostic_initialize.
TEST(GlobalContextDeathTest, ReportsBeforeInitialization) {
  // GoogleTest restores its flags after each test, so the style does not carry over. The test uses
  // no fixture, because SetUp would initialize the context in the new process too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto report_in_a_fresh_process = [] {
    warning(0, "early");
    fatal_error("late");
  };
  EXPECT_EXIT(report_in_a_fresh_process(), testing::ExitedWithCode(1),
              exactly("kiln: warning: early\nkiln: fatal error: late\ncompilation terminated.\n"));
}

TEST_F(DiagnosticDeathTest, EndingsPrintTheirTextAndExit) {
  for (const ending_case &c : ending_cases) {
    SCOPED_TRACE(c.name);
    // Failed checks report a line number that moves with every edit of the source, so those rows
    // accept any digits between the two texts.
    std::string pattern =
        c.after_line.empty() ? exactly(c.expected) : exactly_with_line(c.expected, c.after_line);
    EXPECT_EXIT(c.report(), testing::ExitedWithCode(c.status), pattern);
  }
}

TEST_F(DiagnosticDeathTest, CrashOnErrorAborts) {
  // The flag is set before the child starts and still holds there. The process then dies by signal
  // right after the error line, with no termination text.
  global_dc->crash_on_error = true;
  EXPECT_EXIT(error("e"), testing::KilledBySignal(SIGABRT), exactly("kiln: error: e\n"));
}

// Source files of failed checks print relative to the diagnostics directory's
// common ancestor with them.
TEST_F(DiagnosticDeathTest, FailedCheckNamesTheTrimmedSourceFile) {
  const std::string source_dir = KILN_SOURCE_DIR;
  // The part after the last slash: "/work/kiln" gives "kiln". Without a slash, rfind yields npos,
  // adding 1 wraps to 0, and the whole text is taken.
  const std::string last_component = source_dir.substr(source_dir.rfind('/') + 1);
  // Shared leading directories are cut only at a slash. With "/work/kiln" as the source directory,
  // "/work/kilnline/kiln.cc" shares just "/work/" and shows as "kilnline/kiln.cc", not
  // "line/kiln.cc". Leading "../" parts are dropped.
  struct {
    std::string file;
    std::string shown;
  } cases[] = {
      {source_dir + "/diagnostics/diagnostic.cc", "diagnostic.cc"},
      {source_dir + "/diagnostics/pretty-print.cc", "pretty-print.cc"},
      {source_dir + "/driver/kiln.cc", "driver/kiln.cc"},
      {source_dir + "line/kiln.cc", last_component + "line/kiln.cc"},
      {"../../options/opts.cc", "options/opts.cc"},
      {"kiln.cc", "kiln.cc"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    // Calls the function directly, since the check macros would pass this test's own file, line
    // and function.
    EXPECT_EXIT(fancy_abort(c.file.c_str(), 42, "do_spec"), testing::ExitedWithCode(4),
                exactly("kiln: internal compiler error: in do_spec, at " + c.shown + ":42\n" +
                        bug_report_request));
  }
}

}  // namespace
