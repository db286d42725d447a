// Suggestions and completions from the option table: the edit distance and
// its limit, the choice among equally near candidates, which rows are
// offered, and the spellings found for slips and prefixes.

#include "options/opts-suggest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "option-test-support.h"

namespace {

using option_test::row;
using option_test::row_of;

// The languages of the compiler table as the driver builds it: C, C++, D,
// LTO and Objective-C have a compiler proper.
constexpr unsigned compiler_languages = 0x008 | 0x010 | 0x020 | 0x200 | 0x400;

TEST(EditDistance, CountsEachKindOfSlipOnce) {
  struct distance_case {
    const char *a, *b;
    unsigned distance;
  };
  const distance_case cases[] = {
      {"", "", 0},           {"-Wall", "-Wall", 0},
      {"-Wal", "-Wall", 1},  {"-Wxall", "-Wall", 1},
      {"-Wbll", "-Wall", 1}, {"-Wlal", "-Wall", 1},  // a swap is one
      {"7500", "750", 1},    {"7500", "7400", 1},
      {"abc", "", 3},        {"ca", "abc", 3},  // a swapped pair is not edited again
  };
  for (const distance_case &c : cases) {
    EXPECT_EQ(edit_distance(c.a, c.b, 10), c.distance) << c.a << " " << c.b;
    EXPECT_EQ(edit_distance(c.b, c.a, 10), c.distance) << c.b << " " << c.a;
  }
  // Above the limit only "too far" is known.
  EXPECT_EQ(edit_distance("-fomit-frame-pointer", "-Wall", 2), 3u);
  EXPECT_EQ(edit_distance(std::string(100000, 'x'), "-x", 3), 4u);
}

TEST(EditDistance, LimitGrowsWithTheLengthWithoutTheDashes) {
  EXPECT_EQ(suggestion_limit("-q"), 0u);
  EXPECT_EQ(suggestion_limit("---"), 0u);
  EXPECT_EQ(suggestion_limit("-ab"), 0u);
  EXPECT_EQ(suggestion_limit("-Wal"), 1u);
  EXPECT_EQ(suggestion_limit("--mrvll"), 1u);
  EXPECT_EQ(suggestion_limit("-fomit-fra"), 2u);
  EXPECT_EQ(suggestion_limit("-fno-omit-frame-ponter"), 3u);
  EXPECT_EQ(suggestion_limit(std::string(5000, 'x')), 3u);
}

TEST(ClosestMatch, NearestThenLongestCommonStartThenFirst) {
  closest_match cpu("7500");
  for (const char *c : {"740", "7400", "7450", "750"})
    cpu.consider(c);
  EXPECT_EQ(cpu.best(), "750");  // 7400 is as near, 750 starts alike for longer

  closest_match tie("abcd");
  for (const char *c : {"abxd", "abyd"})
    tie.consider(c);
  EXPECT_EQ(tie.best(), "abxd");

  closest_match itself("-Wall");
  itself.consider("-Wall");
  EXPECT_EQ(itself.best(), "");

  closest_match far("-Wall");
  far.consider("-Wextra");
  EXPECT_EQ(far.best(), "");

  // The same characters in another order are still two edits away.
  closest_match shuffled("-Wlla");
  shuffled.consider("-Wall");
  EXPECT_EQ(shuffled.best(), "");
}

TEST(OfferedRows, AcceptedByTheDriverOrACompilerProperOfTheToolchain) {
  struct offered_case {
    const char *spelling;
    bool offered;
  };
  const offered_case cases[] = {
      {"-o", true},                        // driver
      {"-fPIC", true},                     // common
      {"-mrvl", true},                     // target
      {"-frelease", true},                 // D
      {"-Wpointer-sign", true},            // C, ObjC
      {"-fnext-runtime", true},            // ObjC, ObjC++
      {"-fltrans", true},                  // LTO
      {"-fRTS=", false},                   // Ada only: no compiler proper
      {"-fgo-prefix=", false},             // Go only
      {"-fjni", false},                    // Java only
      {"-fobjc-call-cxx-cdtors", false},   // ObjC++ only
      {"-quiet", false},                   // the driver rejects it
      {"-fkeep-inline-dllexport", false},  // disabled
      {"-fxref", false},                   // dropped without effect
  };
  for (const offered_case &c : cases)
    EXPECT_EQ(option_is_offered(row_of(c.spelling), compiler_languages), c.offered) << c.spelling;
  // A language row counts once its language has a compiler.
  EXPECT_TRUE(option_is_offered(row_of("-fjni"), 0x100));
}

TEST(SuggestOption, SlipsGetTheSpellingMeant) {
  struct suggestion_case {
    const char *typed, *expected;
  };
  const suggestion_case cases[] = {
      {"-Wal", "-Wall"},
      {"-mrvll", "-mrvl"},
      {"-fno-omit-frame-ponter", "-fno-omit-frame-pointer"},  // a "no-" form
      {"-fomit-frame-ponter", "-fomit-frame-pointer"},
      {"-Wno-unsued", "-Wno-unused"},
      {"-std=c9", "-std=c90"},               // a value spelled in the row
      {"-mcpu=7500", "-mcpu=750"},           // an enumerated value
      {"-mcup=750", "-mcpu=750"},            // the spelling of an enumerated row
      {"-Werorr=unused", "-Werror=unused"},  // a joined row with the argument typed
      {"-version", "--version"},
      {"-fdiagnostics-colour", "-fdiagnostics-color"},
      {"-fdiagnostics-color=alwyas", "-fdiagnostics-color=always"},
      {"-frelese", "-frelease"},  // D
      // None near enough.
      {"-foo", ""},
      {"-Wfoo", ""},
      {"-q", ""},
      {"--", ""},
      {"-fbogus", ""},
      {"-fsomething-random-entirely", ""},
      {"-mcpu=pentium", ""},
      {"-fgo-prefx=x", ""},     // near a Go row only
      {"-mno-soft-float", ""},  // the opposite of what was typed
      {"-fno-visibility=hidden", ""},
  };
  for (const suggestion_case &c : cases)
    EXPECT_EQ(suggest_option(c.typed, compiler_languages), c.expected) << c.typed;
  EXPECT_EQ(suggest_option(std::string(100000, 'x'), compiler_languages), "");
}

TEST(SuggestEnumArgument, TextsOfTheDescriptorAllowedUnderTheMask) {
  const cl_enum_descriptor &cpus = cl_enums[row("-mcpu=").enum_index];
  EXPECT_EQ(suggest_enum_argument(cpus, "7500", CLASS_DRIVER), "750");
  EXPECT_EQ(suggest_enum_argument(cpus, "powr7", CLASS_DRIVER), "power7");
  EXPECT_EQ(suggest_enum_argument(cpus, "G9", CLASS_DRIVER), "");  // too short to tell
  EXPECT_EQ(suggest_enum_argument(cpus, "nativ", CLASS_DRIVER), "native");
  EXPECT_EQ(suggest_enum_argument(cpus, "nativ", CLASS_TARGET), "");  // driver-only
  const cl_enum_descriptor &tls = cl_enums[row("-ftls-model=").enum_index];
  EXPECT_EQ(suggest_enum_argument(tls, "local-exe", CLASS_DRIVER), "local-exec");
  EXPECT_EQ(suggest_enum_argument(tls, "weird", CLASS_DRIVER), "");
}

TEST(SuggestWord, NearestWordOrNone) {
  std::vector<std::string> languages = {"c", "c-header", "c++", "assembler", "assembler-with-cpp",
                                        "d", "none"};
  EXPECT_EQ(suggest_word("assembler-with-cp", languages), "assembler-with-cpp");
  EXPECT_EQ(suggest_word("asembler", languages), "assembler");
  EXPECT_EQ(suggest_word("fortran", languages), "");
  EXPECT_EQ(suggest_word("cc", languages), "");
}

std::vector<std::string> complete(const char *prefix) {
  return complete_option(prefix, compiler_languages, [](unsigned index) {
    if (index == row_of("-x"))
      return std::vector<std::string>{"c", "c++", "d", "none"};
    return std::vector<std::string>{};
  });
}

TEST(CompleteOption, SpellingsNegativeFormsAndValues) {
  EXPECT_EQ(complete("-fno-omit-f"), std::vector<std::string>{"-fno-omit-frame-pointer"});
  EXPECT_EQ(complete("-mrv"), std::vector<std::string>{"-mrvl"});
  EXPECT_EQ(complete("-mcpu"), std::vector<std::string>{"-mcpu="});
  EXPECT_EQ(complete("-mcpu=75"), std::vector<std::string>{"-mcpu=750"});
  EXPECT_EQ(complete("-mcpu=e5"),
            (std::vector<std::string>{"-mcpu=e500mc", "-mcpu=e500mc64", "-mcpu=e5500"}));
  EXPECT_EQ(complete("-mcpu=").size(), 55u);  // every CPU, "native" included
  EXPECT_EQ(complete("-fdiagnostics-color"),
            (std::vector<std::string>{"-fdiagnostics-color", "-fdiagnostics-color="}));
  EXPECT_EQ(complete("-fdiagnostics-color="),
            (std::vector<std::string>{"-fdiagnostics-color=always", "-fdiagnostics-color=auto",
                                      "-fdiagnostics-color=never"}));
  EXPECT_EQ(complete("-fno-diag"),
            (std::vector<std::string>{"-fno-diagnostics-color", "-fno-diagnostics-show-caret",
                                      "-fno-diagnostics-show-option"}));
  EXPECT_EQ(complete("-x c"), (std::vector<std::string>{"c", "c++"}));
  EXPECT_EQ(complete("--language "), (std::vector<std::string>{"c", "c++", "d", "none"}));
  EXPECT_EQ(complete("-o "), std::vector<std::string>{});  // a free argument
  EXPECT_EQ(complete("-nosuch"), std::vector<std::string>{});
  EXPECT_EQ(complete("-quie"), std::vector<std::string>{});  // rejected by the driver
  EXPECT_EQ(complete("-fRT"), std::vector<std::string>{});   // Ada only
}

TEST(CompleteOption, EmptyPrefixListsEveryOfferedSpellingOnce) {
  std::vector<std::string> all = complete("");
  EXPECT_GT(all.size(), cl_options_count);  // the "no-" forms come on top
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  for (const std::string &s : all)
    EXPECT_EQ(s[0], '-') << s;
}

}  // namespace
