#include "diagnostics/pretty-print.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>

#include "diagnostics/diagnostic.h"
#include "tests/diagnostics/expected-output.h"

namespace {

using diagnostics_test::bug_report_request;
using diagnostics_test::exactly;
using diagnostics_test::exactly_with_line;

// A temporary file standing in for the formatter's stream.
class stream_capture {
 public:
  stream_capture() : file_(std::tmpfile()) {}
  ~stream_capture() { std::fclose(file_); }
  stream_capture(const stream_capture &) = delete;
  stream_capture &operator=(const stream_capture &) = delete;

  FILE *stream() const { return file_; }

  std::string text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;)
      text += static_cast<char>(c);
    return text;
  }

 private:
  FILE *file_;
};

// Lays out `format` and its arguments as one message of `pp`, as a report
// does: format, output, end of line, flush.
void print_message(pretty_print_info *pp, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  text_info text = {format, &arguments, errno, nullptr, nullptr};
  pp_base_format(pp, &text);
  pp_base_output_formatted_text(pp);
  va_end(arguments);
  pp_base_newline(pp);
  pp_base_flush(pp);
}

// What a formatter of its own, with no prefix, writes for `format`.
template <typename... Args>
std::string render(const char *format, Args... arguments) {
  stream_capture capture;
  pretty_print_info pp;
  pp.output.stream = capture.stream();
  pp_verbatim(&pp, format, arguments...);
  pp_base_flush(&pp);
  return capture.text();
}

TEST(FormatterDirectives, RenderTheirArguments) {
  EXPECT_EQ(render("plain text"), "plain text");
  EXPECT_EQ(render("a%sb", "-"), "a-b");
  EXPECT_EQ(render("[%s]", static_cast<const char *>(nullptr)), "[]");
  EXPECT_EQ(render("%c%c", 'o', 'k'), "ok");
  EXPECT_EQ(render("%d %i", -17, 42), "-17 42");
  EXPECT_EQ(render("%u", 4000000000u), "4000000000");
  EXPECT_EQ(render("%o", 8), "10");
  EXPECT_EQ(render("%x", 255), "ff");
  EXPECT_EQ(render("100%% sure"), "100% sure");
  int object;
  char pointer_text[64];
  std::snprintf(pointer_text, sizeof pointer_text, "%p", static_cast<void *>(&object));
  EXPECT_EQ(render("%p", static_cast<void *>(&object)), pointer_text);
}

TEST(FormatterDirectives, WidthFlagsSelectTheArgumentType) {
  EXPECT_EQ(render("%ld", LONG_MIN), std::to_string(LONG_MIN));
  EXPECT_EQ(render("%lu", ULONG_MAX), std::to_string(ULONG_MAX));
  EXPECT_EQ(render("%lx", 0xdeadbeefcafeUL), "deadbeefcafe");
  EXPECT_EQ(render("%lld|%d", 1LL << 40, 7), "1099511627776|7");
  EXPECT_EQ(render("%llu", ULLONG_MAX), "18446744073709551615");
  EXPECT_EQ(render("%llo", 64LL), "100");
  EXPECT_EQ(render("%wd", INT64_C(-5000000000)), "-5000000000");
  EXPECT_EQ(render("%wi", INT64_C(5000000000)), "5000000000");
  EXPECT_EQ(render("%wu", UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(render("%wo", INT64_C(8)), "10");
  // Only the wide type is printed in hexadecimal's alternate form.
  EXPECT_EQ(render("%llx", 255LL), "ff");
  EXPECT_EQ(render("%wx", INT64_C(255)), "0xff");
}

TEST(FormatterDirectives, QuoteWithApostrophes) {
  EXPECT_EQ(render("%qs", "abc"), "'abc'");
  EXPECT_EQ(render("%qd", 3), "'3'");
  EXPECT_EQ(render("%qs", static_cast<const char *>(nullptr)), "''");
  EXPECT_EQ(render("use %<-o%> once"), "use '-o' once");
  EXPECT_EQ(render("it%'s"), "it's");
}

TEST(FormatterDirectives, PlusAndHashAreLeftToTheExtraHandler) {
  EXPECT_EQ(render("%+d", 5), "5");
  EXPECT_EQ(render("%#x", 255), "ff");
}

TEST(FormatterDirectives, PrecisionLimitsTheString) {
  EXPECT_EQ(render("%.3s", "abcdef"), "abc");
  EXPECT_EQ(render("%.10s", "abc"), "abc");
  EXPECT_EQ(render("%.*s", 3, "abcdef"), "abc");
  EXPECT_EQ(render("%.*s", 10, "ab"), "ab");
  EXPECT_EQ(render("%.*s", -1, "abc"), "abc");
  EXPECT_EQ(render("%q.*s", 1, "ab"), "'a'");
  // The precision takes a position of its own.
  EXPECT_EQ(render("%.*s|%d", 2, "xyz", 9), "xy|9");
}

TEST(FormatterDirectives, NumberedArgumentsAreTakenInNumericOrder) {
  EXPECT_EQ(render("%2$s %1$s", "first", "second"), "second first");
  EXPECT_EQ(render("%2$.*1$s", 2, "xyz"), "xy");
  EXPECT_EQ(render("%3$s-%2$.*1$s", 2, "abcd", "z"), "z-ab");
}

TEST(FormatterDirectives, ErrnoDirectiveUsesTheCapturedValue) {
  stream_capture capture;
  pretty_print_info pp;
  pp.output.stream = capture.stream();
  text_info text = {"cannot open: %m", nullptr, ENOENT, nullptr, nullptr};
  errno = EACCES;
  pp_base_format_verbatim(&pp, &text);
  pp_base_flush(&pp);
  EXPECT_EQ(capture.text(), "cannot open: No such file or directory");
}

template <std::size_t... Index>
std::string render_numbers(const char *format, std::index_sequence<Index...>) {
  return render(format, static_cast<int>(Index)...);
}

std::string repeated(const char *text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i)
    result += text;
  return result;
}

TEST(FormatterDirectives, HoldTwentyNineArgumentDirectives) {
  std::string expected;
  for (int i = 0; i < 29; ++i)
    expected += std::to_string(i) + ",";
  EXPECT_EQ(render_numbers(repeated("%d,", 29).c_str(), std::make_index_sequence<29>()), expected);
}

// Knows "D": renders its int argument with the flags it was given.
bool render_d_directive(pretty_print_info *, text_info *text, const char *spec, std::string &piece,
                        int long_count, bool wide, bool plus, bool hash) {
  if (*spec != 'D')
    return false;
  piece += "D" + std::to_string(va_arg(*text->arguments, int)) + " l" + std::to_string(long_count) +
           (wide ? " w" : "") + (plus ? " +" : "") + (hash ? " #" : "");
  return true;
}

TEST(FormatterDirectives, UnknownConversionsGoToTheExtraHandler) {
  stream_capture capture;
  pretty_print_info pp;
  pp.output.stream = capture.stream();
  pp.extra_directive_handler = render_d_directive;
  pp_verbatim(&pp, "[%+#lD] [%qwD] [%d]", 7, 8, 9);
  pp_base_flush(&pp);
  EXPECT_EQ(capture.text(), "[D7 l1 + #] ['D8 l0 w'] [9]");
}

TEST(FormatterLayout, WritesThePrefixOnceWithoutALimit) {
  stream_capture capture;
  pretty_print_info pp;
  pp_construct(&pp, "kiln: error: ", 0);
  pp.output.stream = capture.stream();
  std::string long_text = repeated("word ", 60);
  print_message(&pp, "%s%s", long_text.c_str(), "end");
  EXPECT_EQ(capture.text(), "kiln: error: " + long_text + "end\n");
}

TEST(FormatterLayout, WrapsAtBlanksAndIndentsContinuationLines) {
  stream_capture capture;
  pretty_print_info pp;
  pp_construct(&pp, "p: ", 16);
  pp.output.stream = capture.stream();
  print_message(&pp, "alpha beta gamma delta\nend");
  EXPECT_EQ(capture.text(), "p: alpha beta \n   gamma delta\n   end\n");
}

TEST(FormatterLayout, PrefixOnEveryLineKeepsThirtyTwoColumnsForText) {
  stream_capture capture;
  pretty_print_info pp;
  pp_construct(&pp, nullptr, 0);
  pp.prefix_rule = PREFIX_EVERY_LINE;
  pp_base_set_prefix(&pp, "> ");
  pp_base_set_line_maximum_length(&pp, 20);  // wraps at 20 + 32 columns
  pp.output.stream = capture.stream();
  print_message(&pp, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk");
  EXPECT_EQ(capture.text(), "> aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj \n> kkkk\n");
}

TEST(FormatterLayout, VerbatimOutputHasNoPrefixAndKeepsTheRule) {
  stream_capture capture;
  pretty_print_info pp;
  pp_construct(&pp, "p: ", 0);
  pp.output.stream = capture.stream();
  pp_verbatim(&pp, "%s", "plain");
  pp_base_newline(&pp);
  print_message(&pp, "prefixed");
  EXPECT_EQ(capture.text(), "plain\np: prefixed\n");
}

TEST(FormatterLayout, PendingFormatsAreLaidOutLastFirst) {
  stream_capture capture;
  pretty_print_info pp;
  pp.output.stream = capture.stream();
  text_info outer = {"outer", nullptr, 0, nullptr, nullptr};
  text_info inner = {"inner", nullptr, 0, nullptr, nullptr};
  pp_base_format(&pp, &outer);
  pp_base_format(&pp, &inner);
  pp_base_output_formatted_text(&pp);
  pp_base_newline(&pp);
  pp_base_output_formatted_text(&pp);
  pp_base_flush(&pp);
  EXPECT_EQ(capture.text(), "inner\nouter");
}

// Malformed formats end the process as internal errors of the formatter.
class FormatterDeathTest : public testing::Test {
 protected:
  void SetUp() override {
    diagnostic_initialize(global_dc, 0);
    progname = "kiln";
  }
};

// The report of a format failure found while a warning is being printed: the
// warning's line is ended (empty here) before the internal error.
const std::string format_failure_before =
    "\nkiln: internal compiler error: in pp_base_format, at pretty-print.cc:";
const std::string format_failure_after = "\n" + bug_report_request;

TEST_F(FormatterDeathTest, MalformedFormatsAreInternalErrors) {
  const std::string too_many_directives = repeated("%d", 30);
  const char *malformed[] = {
      "ends in %",       // no directive after "%"
      "%q",              // no conversion after the flags
      "%1$s and %s",     // numbered, then unnumbered
      "%s and %1$s",     // unnumbered, then numbered
      "%1s",             // number without "$"
      "%0$s",            // position below 1
      "%31$s",           // position above 30
      "%99999999999$s",  // far above 30
      "%1$s %1$s",       // position used twice
      "%1$d %2$.*1$s",   // the precision's position used twice
      "%.3d",            // digit precision not on "s"
      "%.s",             // precision neither digits nor "*"
      "%.*d",            // "*" precision not on "s"
      "%.*1$s",          // numbered precision in an unnumbered format
      "%2$.*s",          // unnumbered precision in a numbered format
      "%2$.*2$s",        // precision number not the string's minus one
      "%1$.*2$s",        // precision after the string
      "%qqs",            // repeated flags
      "%++d",
      "%##d",
      "%wwd",
      "%llld",  // a third "l"
      "%wld",   // "w" with "l"
      "%lwd",
      "%D",  // unknown conversion, no handler
      too_many_directives.c_str(),
  };
  for (const char *format : malformed) {
    SCOPED_TRACE(format);
    EXPECT_EXIT(warning(0, format), testing::ExitedWithCode(4),
                exactly_with_line(format_failure_before, format_failure_after));
  }
}

TEST_F(FormatterDeathTest, MalformedFormatOutsideAReportIsAnInternalError) {
  pretty_print_info pp;
  EXPECT_EXIT(
      pp_verbatim(&pp, "100%"), testing::ExitedWithCode(4),
      exactly_with_line("kiln: internal compiler error: in pp_base_format, at pretty-print.cc:",
                        format_failure_after));
}

TEST_F(FormatterDeathTest, ExtraHandlerMustKnowTheDirective) {
  global_dc->formatter.extra_directive_handler = render_d_directive;
  EXPECT_EXIT(warning(0, "%E"), testing::ExitedWithCode(4),
              exactly_with_line(format_failure_before, format_failure_after));
}

// Formatting forgets any open line, so only text written between formatting
// and laying out (as a starter hook could) leaves the message off a line start.
TEST_F(FormatterDeathTest, MessageMustStartALine) {
  auto print_after_open_line = [] {
    pretty_print_info pp;
    text_info text = {"message", nullptr, 0, nullptr, nullptr};
    pp_base_format(&pp, &text);
    pp_base_string(&pp, "open line");
    pp_base_output_formatted_text(&pp);
  };
  EXPECT_EXIT(print_after_open_line(), testing::ExitedWithCode(4),
              exactly_with_line("kiln: internal compiler error: in pp_base_output_formatted_text, "
                                "at pretty-print.cc:",
                                format_failure_after));
}

}  // namespace
