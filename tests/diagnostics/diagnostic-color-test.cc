// Coloured diagnostics: the KILN_COLORS format, the rule that decides
// whether to colour, and the coloured kinds and quoted parts of a message,
// whose text between the sequences stays the plain text.

#include "diagnostics/diagnostic-color.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "diagnostics/diagnostic.h"
#include "tests/host/scoped-env.h"

namespace {

const std::string red = "\033[01;31m\033[K", magenta = "\033[01;35m\033[K",
                  cyan = "\033[01;36m\033[K", bold = "\033[01m\033[K", end = "\033[m\033[K";

std::string colors_text(const std::optional<diagnostic_colors> &c) {
  if (!c)
    return "off";
  return c->error + "," + c->warning + "," + c->note + "," + c->quote;
}

TEST(DiagnosticColors, KilnColorsFormat) {
  struct colors_case {
    const char *value;
    const char *expected;  // error,warning,note,quote or "off"
  };
  const colors_case cases[] = {
      {nullptr, "01;31,01;35,01;36,01"},  // unset: the defaults
      {"", "off"},
      {"error=01;31:warning=01;35:note=01;36:quote=01", "01;31,01;35,01;36,01"},
      {"error=4", "4,01;35,01;36,01"},                 // keys not given keep their colour
      {"note=:quote=", "01;31,01;35,,"},               // an empty colour leaves the part plain
      {"warning=33:warning=32", "01;31,32,01;36,01"},  // the last entry wins
      // Entries of another form are ignored.
      {"error=31m\033[0:fatal=1:quote:=1::note=36", "01;31,01;35,36,01"},
  };
  for (const colors_case &c : cases)
    EXPECT_EQ(colors_text(parse_diagnostic_colors(c.value)), c.expected)
        << (c.value ? c.value : "(unset)");
  EXPECT_EQ(colorize("01;31", "error:"), red + "error:" + end);
  EXPECT_EQ(colorize("", "error:"), "error:");
}

class ColoredDiagnosticTest : public testing::Test {
 protected:
  void SetUp() override {
    diagnostic_initialize(global_dc, 0);
    progname = "kiln";
  }
  void TearDown() override { diagnostic_initialize(global_dc, 0); }

  static std::string report(void (*what)()) {
    testing::internal::CaptureStderr();
    what();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(ColoredDiagnosticTest, KindsAndQuotedPartsInTheirColours) {
  ScopedEnv colors("KILN_COLORS", nullptr);
  diagnostic_color_init(global_dc, DIAGNOSTICS_COLOR_YES);
  EXPECT_EQ(report([] { error("unrecognized command line option %<-%s%>", "Wal"); }),
            "kiln: " + red + "error:" + end + " unrecognized command line option " + bold +
                "'-Wal'" + end + "\n");
  EXPECT_EQ(report([] { warning(0, "%qs after %s", "-x c", "a.o"); }),
            "kiln: " + magenta + "warning:" + end + " " + bold + "'-x c'" + end + " after a.o\n");
  EXPECT_EQ(report([] { inform(0, "see %<-v%>"); }),
            "kiln: " + cyan + "note:" + end + " see " + bold + "'-v'" + end + "\n");
  EXPECT_EQ(report([] { sorry("%s", "-fdump"); }),
            "kiln: " + red + "sorry, unimplemented:" + end + " -fdump\n");
  // An apostrophe of the text is not a quoted part.
  EXPECT_EQ(report([] { error("can%'t"); }), "kiln: " + red + "error:" + end + " can't\n");
}

TEST_F(ColoredDiagnosticTest, PlainWhenSwitchedOff) {
  const char *plain = "kiln: error: option '-Wal'\n";
  auto error_line = [] { error("option %qs", "-Wal"); };
  {
    ScopedEnv colors("KILN_COLORS", nullptr);
    diagnostic_color_init(global_dc, DIAGNOSTICS_COLOR_NO);
    EXPECT_EQ(report(error_line), plain);
  }
  {
    ScopedEnv colors("KILN_COLORS", "");
    diagnostic_color_init(global_dc, DIAGNOSTICS_COLOR_YES);
    EXPECT_EQ(report(error_line), plain);
  }
  {
    // Standard error is a file while it is captured, so "auto" stays plain.
    ScopedEnv colors("KILN_COLORS", nullptr);
    testing::internal::CaptureStderr();
    diagnostic_color_init(global_dc, DIAGNOSTICS_COLOR_AUTO);
    error_line();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), plain);
  }
  {
    // Colours switched off one by one.
    ScopedEnv colors("KILN_COLORS", "error=:quote=");
    diagnostic_color_init(global_dc, DIAGNOSTICS_COLOR_YES);
    EXPECT_EQ(report(error_line), plain);
  }
}

}  // namespace
