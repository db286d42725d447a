// Multilib selection: which variant the switches choose with the built-in
// description and with descriptions that a specs file installs (matches,
// defaults and their groups, exclusions, reuse entries, OS and multiarch
// directories), the -print-multi-lib listing, and the message for every
// malformed description.

#include "driver/multilib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/specs.h"
#include "options/opts.h"
#include "tests/driver/driver-state-support.h"

namespace {

using words = std::vector<std::string>;
using testing::StrEq;

std::string fatal(const std::string &message) {
  return "kiln: fatal error: " + message + "\ncompilation terminated.\n";
}

// The four variants of a board with both byte orders and both kinds of
// floating point, each with its OS directory; the soft-float little-endian
// one also names a multiarch directory.
constexpr const char *four_variants =
    ". !mlittle !msoft-float;\n"
    "le:../lib/le mlittle !msoft-float;\n"
    "nof:nof-os !mlittle msoft-float;\n"
    "le/nof:le-nof:powerpcle-eabi mlittle msoft-float;\n";
// -mle is another spelling of -mlittle.
constexpr const char *four_variant_matches = "mlittle mlittle;msoft-float msoft-float;mle mlittle";

class MultilibTest : public testing::Test {
 protected:
  diagnostic_context diagnostics;  // the test's own, which global_dc names
  scoped_global_dc reporting{diagnostics};
  // Starts from fresh specs (again, for each case of a table).
  void SetUp() override {
    reset_driver_state();
    multilib = multilib_state{};
    line = command_line_state{};
    specs_ = std::make_unique<spec_set>();
    assemble_multilib_specs(specs_->vars);
    init_spec(*specs_, kiln_options{});
  }

  // The multilib specs as a specs file would set them.
  void describe(const char *select, const char *matches, const char *exclusions = "",
                const char *reuse = "") {
    set_spec(*specs_, "multilib", select, false);
    set_spec(*specs_, "multilib_matches", matches, false);
    set_spec(*specs_, "multilib_exclusions", exclusions, false);
    set_spec(*specs_, "multilib_reuse", reuse, false);
  }

  // Switches as the command line records them, each written with its "-".
  void given(const words &switches) {
    for (const std::string &s : switches)
      save_switch(line, s.c_str(), 0, nullptr, false, true);
  }

  // set_multilib_dir's results as "DIR OSDIR ARCHDIR", "-" for unset.
  std::string selected() {
    set_multilib_dir(multilib, specs_->vars, line);
    const multilib_selection &chosen = multilib.selection;
    auto shown = [](const std::optional<std::string> &dir) { return dir.value_or("-"); };
    return shown(chosen.multilib_dir) + " " + shown(chosen.multilib_os_dir) + " " +
           shown(chosen.multiarch_dir);
  }

  std::string listing() {
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    print_multilib_info(multilib, specs_->vars, stream);
    std::fclose(stream);
    std::string result(text, size);
    std::free(text);
    return result;
  }

  std::unique_ptr<spec_set> specs_;
  multilib_state multilib;
  command_line_state line;  // the switches the multilib is chosen for
};

TEST_F(MultilibTest, BuiltInDescriptionUsesTheTopDirectory) {
  given({"-mlittle", "-msoft-float", "-mbig"});
  EXPECT_EQ(selected(), "- - -");
  EXPECT_EQ(listing(), ".;\n");
  // The defaults are known, but without a group in multilib_options none of
  // them counts as in use, and no switch implies an option.
  EXPECT_TRUE(default_arg(multilib, specs_->vars, "mbig"));
  EXPECT_TRUE(default_arg(multilib, specs_->vars, "mcall-sysv"));
  for (const char *text : {"mbi", "mbigx", "mbig mcall-sysv", "", "mlittle"})
    EXPECT_FALSE(default_arg(multilib, specs_->vars, text)) << text;
  EXPECT_FALSE(used_arg(multilib, specs_->vars, line, "mbig"));
  EXPECT_FALSE(used_arg(multilib, specs_->vars, line, "mlittle"));
}

TEST_F(MultilibTest, TwoVariantsChosenBySwitch) {
  struct {
    words switches;
    const char *expected;
  } cases[] = {
      {{}, "- - -"},
      {{"-mlittle"}, "le le -"},
      {{"-O2", "-mlittle", "-g"}, "le le -"},
      {{"-mlittle-endian"}, "- - -"},  // only whole switches match
      {{"-mbig"}, "- - -"},
  };
  for (const auto &c : cases) {
    SetUp();
    describe(". !mlittle;le mlittle;", "mlittle mlittle");
    given(c.switches);
    EXPECT_EQ(selected(), c.expected) << testing::PrintToString(c.switches);
  }
}

TEST_F(MultilibTest, AnIgnoredSwitchImpliesNothing) {
  describe(". !mlittle;le mlittle;", "mlittle mlittle");
  given({"-mlittle"});
  line.switches[0].live_state |= SWITCH_STATE_IGNORED;
  EXPECT_EQ(selected(), "- - -");
}

TEST_F(MultilibTest, OsAndMultiarchDirectoriesComeWithTheVariant) {
  struct {
    words switches;
    const char *expected;
  } cases[] = {
      {{}, "- - -"},
      {{"-mlittle"}, "le ../lib/le -"},
      {{"-mle"}, "le ../lib/le -"},
      {{"-msoft-float"}, "nof nof-os -"},
      {{"-msoft-float", "-mle"}, "le/nof le-nof powerpcle-eabi"},
  };
  for (const auto &c : cases) {
    SetUp();
    describe(four_variants, four_variant_matches);
    given(c.switches);
    EXPECT_EQ(selected(), c.expected) << testing::PrintToString(c.switches);
  }
}

TEST_F(MultilibTest, FinalRulesForTheOsDirectory) {
  struct {
    const char *select;
    const char *expected;
  } cases[] = {
      // The top directory with an empty OS directory: none.
      {". ;.::ppc ;", "- - ppc"},
      // A variant without an OS directory uses its own directory.
      {"be mbig;. ;", "be be -"},
      // The OS directory of a later entry whose arguments all hold.
      {"be mbig;.:top-os ;", "be top-os -"},
      // An empty OS directory beside a variant is ".".
      {"le: ;", "le . -"},
      // The search for an OS directory stops at the first one.
      {"a:one ;b:two ;", "a one -"},
  };
  for (const auto &c : cases) {
    SetUp();
    describe(c.select, "");
    EXPECT_EQ(selected(), c.expected) << c.select;
  }
}

TEST_F(MultilibTest, DefaultArgumentsDoNotPreventAcceptance) {
  // -mbig is not given, but it is a default: the first entry is accepted
  // (and its OS directory, which needs every argument to hold, is not).
  describe("be:be-os mbig;le:le-os mlittle;. ;", "mlittle mlittle");
  EXPECT_EQ(selected(), "be be -");
  SetUp();
  describe("be:be-os mbig;le:le-os mlittle;. ;", "mlittle mlittle");
  given({"-mlittle"});
  EXPECT_EQ(selected(), "be le-os -");
}

TEST_F(MultilibTest, DefaultsAreInUseUnlessTheirGroupIsOverridden) {
  struct {
    words switches;
    const char *options;
    bool mbig, mcall_sysv;
  } cases[] = {
      {{}, "mlittle/mbig mcall-sysv/mcall-aix", true, true},
      {{"-mlittle"}, "mlittle/mbig mcall-sysv/mcall-aix", false, true},
      {{"-mcall-aix"}, "mlittle/mbig mcall-sysv/mcall-aix", true, false},
      // A default that no group lists is never in use.
      {{}, "mlittle/mbig", true, false},
      // Only whole names of a group count.
      {{}, "mbigger/mlittle", false, false},
  };
  for (const auto &c : cases) {
    SetUp();
    set_spec(*specs_, "multilib_options", c.options, false);
    describe(". ;", "mlittle mlittle;mcall-aix mcall-aix");
    given(c.switches);
    EXPECT_EQ(used_arg(multilib, specs_->vars, line, "mbig"), c.mbig) << c.options;
    EXPECT_EQ(used_arg(multilib, specs_->vars, line, "mcall-sysv"), c.mcall_sysv) << c.options;
  }
}

TEST_F(MultilibTest, ASatisfiedExclusionKeepsTheTopDirectory) {
  struct {
    words switches;
    const char *exclusions;
    const char *expected;
  } cases[] = {
      {{"-mlittle", "-msoft-float"}, "mlittle msoft-float;", "- - -"},
      {{"-mlittle"}, "mlittle msoft-float;", "le ../lib/le -"},
      {{"-mlittle"}, "\nmsoft-float;\nmlittle !msoft-float;", "- - -"},
      {{"-msoft-float"}, "mlittle !msoft-float;", "nof nof-os -"},
  };
  for (const auto &c : cases) {
    SetUp();
    describe(four_variants, four_variant_matches, c.exclusions);
    given(c.switches);
    EXPECT_EQ(selected(), c.expected) << c.exclusions;
  }
}

TEST_F(MultilibTest, ReuseEntriesComeAfterTheSelectEntries) {
  describe(". !mle;", "mle mle", "", "le mle;");
  given({"-mle"});
  EXPECT_EQ(selected(), "le le -");
  SetUp();
  describe("top mle;", "mle mle", "", "le mle;");
  given({"-mle"});
  EXPECT_EQ(selected(), "top top -");
}

TEST_F(MultilibTest, ListingOfTheVariants) {
  struct {
    const char *select;
    const char *exclusions;
    const char *extra;
    const char *expected;
  } cases[] = {
      {four_variants, "", "", ".;\nle;@mlittle\nnof;@msoft-float\nle/nof;@mlittle@msoft-float\n"},
      {four_variants, "mlittle msoft-float;", "", ".;\nle;@mlittle\nnof;@msoft-float\n"},
      // "!" is compared as written; a default counts as matching.
      {four_variants, "mbig !msoft-float;", "", "nof;@msoft-float\nle/nof;@mlittle@msoft-float\n"},
      {four_variants, "", "mcall-sysv  mregnames",
       ".;@mcall-sysv@mregnames\nle;@mlittle@mcall-sysv@mregnames\n"
       "nof;@msoft-float@mcall-sysv@mregnames\n"
       "le/nof;@mlittle@msoft-float@mcall-sysv@mregnames\n"},
      // Entries that only name an OS directory are left out; multiarch ones
      // are kept.
      {".:../lib32 ;.::ppc ;", "", "", ".;\n"},
      // A path repeated right after itself is listed once.
      {"a x;a y;b z;a w;", "", "", "a;@x\nb;@z\na;@w\n"},
      // A variant that needs a default is left out.
      {". ;be mbig;le mlittle;", "", "", ".;\nle;@mlittle\n"},
  };
  for (const auto &c : cases) {
    SetUp();
    describe(c.select, "", c.exclusions);
    set_spec(*specs_, "multilib_extra", c.extra, false);
    EXPECT_EQ(listing(), c.expected) << c.select << " / " << c.exclusions;
  }
}

TEST_F(MultilibTest, ReuseEntriesAreNotListed) {
  describe(". ;", "", "", "le mlittle;");
  EXPECT_EQ(listing(), ".;\n");
}

TEST_F(MultilibTest, MalformedDescriptionsAreFatal) {
  struct {
    const char *select, *matches, *exclusions, *reuse;
    const char *message;
  } cases[] = {
      {". mlittle;", "mlittle", "", "", "multilib spec 'mlittle' is invalid"},
      {". mlittle;", "mlittle mlittle;mle m le", "", "",
       "multilib spec 'mlittle mlittle;mle m le' is invalid"},
      {". ;", "", "mlittle", "", "multilib exclusions 'mlittle' is invalid"},
      {". ;", "", "mlittle ;msoft-float", "",
       "multilib exclusions 'mlittle ;msoft-float' is invalid"},
      {".;", "", "", "", "multilib select '.;' '' is invalid"},
      {". mlittle", "", "", "", "multilib select '. mlittle' '' is invalid"},
      {". !mlittle;", "", "", "le mlittle",
       "multilib select '. !mlittle;' 'le mlittle' is invalid"},
  };
  for (const auto &c : cases) {
    SetUp();
    describe(c.select, c.matches, c.exclusions, c.reuse);
    EXPECT_EXIT(set_multilib_dir(multilib, specs_->vars, line), testing::ExitedWithCode(1),
                StrEq(fatal(c.message)))
        << c.message;
  }
}

TEST_F(MultilibTest, MalformedDescriptionsInTheListingAreFatal) {
  struct {
    const char *select, *exclusions;
    const char *message;
  } cases[] = {
      {". ;le mlittle", "", "multilib select '. ;le mlittle' is invalid"},
      {"le;", "", "multilib select 'le;' is invalid"},
      {". ;", "mlittle", "multilib exclusion 'mlittle' is invalid"},
  };
  for (const auto &c : cases) {
    SetUp();
    describe(c.select, "", c.exclusions);
    EXPECT_EXIT(listing(), testing::ExitedWithCode(1), StrEq(fatal(c.message))) << c.message;
  }
}

}  // namespace
