// The decoder on a small table of its own (small-table.tbl): lookup by
// prefix and abbreviation, joined and separate arguments, negative forms,
// aliases, arguments that are numbers or enumerated texts, and pruning along
// a cancellation ring. The same decoder runs against the real table in
// opts-decode-test.cc; here every row that a case relies on is in view.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "option-test-support.h"
#include "options/opts-decode.h"

namespace {

using option_test::canonical;
using option_test::decode;
using option_test::decode_line;
using option_test::index_name;
using option_test::row_of;
using option_test::text;
using option_test::typed_texts;

// Built against the small table's own header, not the real one.
static_assert(cl_lang_count == 2 && LANG_ALL == 0x3);

constexpr unsigned DRIVER = CLASS_DRIVER;
constexpr unsigned ALPHA = 0x1;
constexpr unsigned BETA = 0x2;

TEST(SmallTable, CountsAndLanguagesComeFromTheRecords) {
  EXPECT_STREQ(lang_names[0], "Alpha");
  EXPECT_STREQ(lang_names[1], "Beta");
  EXPECT_EQ(lang_names[cl_lang_count], nullptr);
  EXPECT_EQ(unsigned(OPT_x) + 1, cl_options_count);
  EXPECT_EQ(cl_enums_count, 1u);
  EXPECT_EQ(cl_options[row_of("-Ofast")].shorter_prefix, row_of("-O"));
  EXPECT_EQ(cl_options[row_of("--longer")].shorter_prefix, OPTION_NONE);  // "--long" is not joined
}

TEST(SmallTable, FindsRowsByPrefixAndAbbreviation) {
  const std::pair<const char *, const char *> cases[] = {
      {"O", "-O"},
      {"O2", "-O"},
      {"Ofast", "-Ofast"},
      {"Ofastest", "-O"},  // back along shorter_prefix to the joined row
      {"Lx", "-L"},
      {"-long", "--long"},
      {"-long=x", "--long="},
      {"-longe", "--longer"},  // a unique abbreviation
      {"-lon", nullptr},       // "--long" and "--longer": ambiguous
      {"-col", nullptr},       // a joined row is no abbreviation's candidate...
      {"Wfo", nullptr},        // ...and only long options abbreviate
  };
  for (const auto &[input, expected] : cases) {
    unsigned want = expected ? row_of(expected) : OPTION_UNKNOWN;
    EXPECT_EQ(index_name(find_opt(input, DRIVER)), index_name(want)) << input;
  }
}

struct decode_case {
  std::vector<const char *> argv;
  unsigned mask;
  const char *row;  // the record's row, or a special index's name
  const char *argument;
  int64_t value;
  int errors;
  unsigned used;
  std::vector<std::string> canonical_form;
};

void check(const decode_case &c) {
  std::string where;
  for (const char *a : c.argv)
    where += std::string(a) + " ";
  SCOPED_TRACE(where);
  option_test::decoded_one d = decode(c.argv, c.mask);
  unsigned expected = OPTION_UNKNOWN;
  if (c.row && c.row[0] == '-')
    expected = row_of(c.row);
  else if (c.row && std::string(c.row) == "OPTION_IGNORE")
    expected = OPTION_IGNORE;
  EXPECT_EQ(index_name(d.option.option_index), index_name(expected));
  EXPECT_EQ(text(d.option.argument), text(c.argument));
  EXPECT_EQ(d.option.numeric_value, c.value);
  EXPECT_EQ(d.option.error_bits, c.errors);
  EXPECT_EQ(d.used, c.used);
  if (expected != OPTION_IGNORE)
    EXPECT_EQ(canonical(d.option), c.canonical_form);
}

TEST(SmallTable, JoinedAndSeparateArguments) {
  const decode_case cases[] = {
      {{"-Ldir"}, DRIVER, "-L", "dir", 1, 0, 1, {"-L", "dir"}},
      {{"-L", "dir"}, DRIVER, "-L", "dir", 1, 0, 2, {"-L", "dir"}},
      {{"-L"}, DRIVER, "-L", nullptr, 1, BAD_MISSING_ARGUMENT, 1, {"-L"}},
      {{"-x", "c"}, DRIVER, "-x", "c", 1, 0, 2, {"-x", "c"}},
      {{"-x"}, DRIVER, "-x", nullptr, 1, BAD_MISSING_ARGUMENT, 1, {"-x"}},
      {{"-O"}, DRIVER, "-O", "", 1, BAD_LANGUAGE, 1, {"-O"}},  // may be empty
      {{"-O2"}, CLASS_COMMON, "-O", "2", 1, 0, 1, {"-O2"}},
      {{"--long=x", "y"}, DRIVER, "--long=", "x", 1, 0, 1, {"--long=x"}},
      {{"--long="}, DRIVER, "--long=", nullptr, 1, BAD_MISSING_ARGUMENT, 1, {"--long="}},
  };
  for (const decode_case &c : cases)
    check(c);
}

TEST(SmallTable, NegativeForms) {
  const decode_case cases[] = {
      {{"-Wno-foo"}, CLASS_COMMON, "-Wfoo", nullptr, 0, 0, 1, {"-Wno-foo"}},
      {{"--no-bar"}, ALPHA, "-fbar", nullptr, 0, 0, 1, {"-fno-bar"}},
      {{"-Wno-fixed"},
       CLASS_COMMON,
       nullptr,
       "-Wno-fixed",
       0,
       BAD_NEGATIVE_FORM,
       1,
       {"-Wno-fixed"}},
      {{"-mno-big"}, CLASS_TARGET, nullptr, "-mno-big", 0, BAD_NEGATIVE_FORM, 1, {"-mno-big"}},
      {{"-mno-fast"}, CLASS_TARGET, "-mfast", nullptr, 0, 0, 1, {"-mno-fast"}},
  };
  for (const decode_case &c : cases)
    check(c);
}

TEST(SmallTable, Aliases) {
  const decode_case cases[] = {
      {{"--longer", "dir"}, DRIVER, "-L", "dir", 1, 0, 2, {"-L", "dir"}},
      {{"--longe", "dir"}, DRIVER, "-L", "dir", 1, 0, 2, {"-L", "dir"}},
      {{"-mfast=no"}, CLASS_TARGET, "-mfast", nullptr, 0, 0, 1, {"-mno-fast"}},
      {{"-Wold"}, DRIVER, "OPTION_IGNORE", nullptr, 1, 0, 1, {}},
  };
  for (const decode_case &c : cases)
    check(c);
  option_test::decoded_one ignored = decode({"-Wold"}, DRIVER);
  EXPECT_EQ(text(ignored.option.use_warning), text("switch %qs is no longer supported"));
}

TEST(SmallTable, LanguagesNumbersAndEnumeratedTexts) {
  const decode_case cases[] = {
      {{"-fbar"}, ALPHA, "-fbar", nullptr, 1, 0, 1, {"-fbar"}},
      {{"-fbar"}, BETA, "-fbar", nullptr, 1, BAD_LANGUAGE, 1, {"-fbar"}},
      {{"-fbar=12"}, BETA, "-fbar=", "12", 12, 0, 1, {"-fbar=12"}},
      {{"-fbar=1x"}, BETA, "-fbar=", "1x", -1, BAD_UNSIGNED, 1, {"-fbar=1x"}},
      {{"--colour=green"}, DRIVER, "--colour=", "green", 1, 0, 1, {"--colour=green"}},
      {{"--colour=blue"}, DRIVER, "--colour=", "blue", 2, 0, 1, {"--colour=blue"}},
      {{"--colour=pink"}, DRIVER, "--colour=", "pink", 1, BAD_ENUM_VALUE, 1, {"--colour=pink"}},
  };
  for (const decode_case &c : cases)
    check(c);
}

TEST(SmallTable, PruningFollowsTheRing) {
  EXPECT_EQ(typed_texts(decode_line({"-mbig", "-mfast", "-mlittle"}, CLASS_TARGET)),
            (std::vector<std::string>{"-mfast", "-mlittle"}));
  EXPECT_EQ(typed_texts(decode_line({"-Wfoo", "-Wfixed", "-Wno-foo"}, CLASS_COMMON)),
            (std::vector<std::string>{"-Wfixed", "-Wno-foo"}));
  // A row alone on its ring cancels only itself; a joined row is never
  // cancelled.
  EXPECT_EQ(typed_texts(decode_line({"-fbar=1", "-fbar", "-fbar=2", "-fbar"}, ALPHA)),
            (std::vector<std::string>{"-fbar=1", "-fbar=2", "-fbar"}));
}

}  // namespace
