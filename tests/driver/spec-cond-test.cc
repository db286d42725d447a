// Conditions: the scanner that both the evaluator and the switch validation
// read condition lists with, and the index that finds switches by name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/command-line.h"
#include "driver/spec-cond.h"
#include "driver/switch-index.h"
#include "tests/driver/spec-test-support.h"

namespace {

// Writes what the scanner reports as text: a member as [!][.|,]NAME[*]
// and the character after it ('$' for the end of the text), a body as
// [TEXT], its text taken up to the first ';' or '}'.
class recording_reader final : public condition_reader {
 public:
  std::string events;

  bool on_member(const condition_member &member) override {
    events += member.negated ? "!" : "";
    events += member.test == condition_test::INPUT_SUFFIX     ? "."
              : member.test == condition_test::INPUT_LANGUAGE ? ","
                                                              : "";
    events += member.name;
    events += member.starred ? "*" : "";
    events += *member.separator ? *member.separator : '$';
    events += ' ';
    return true;
  }

  const char *on_body(const char *start) override {
    const char *end = start + std::strcspn(start, ";}");
    events += "[" + std::string(start, end) + "] ";
    return end;
  }
};

TEST(ConditionScannerTest, ReadsMembersSeparatorsAndBodies) {
  struct {
    const char *text;
    const char *events;
    const char *rest;  // what follows the character that ends the list
  } cases[] = {
      {"a}", "a} ", ""},
      {"a&b*&c} tail", "a& b*& c} ", " tail"},
      {" ! b* | .d :x;,d:y}z", "!b*| .d: [x] ,d: [y] ", "z"},
      {"S:a;:b}", "S: [a] : [b] ", ""},
      {"a b}", "ab ", "}"},          // another character ends the list
      {"a|", "a| ", nullptr},        // a separator at the end of the text
      {"a:x;", "a: [x] ", nullptr},  // so does a ';' there
      {"a:x", "a: [x] ", nullptr},   // and a body that never ends
      {"", "$ ", nullptr},
  };
  for (const auto &c : cases) {
    recording_reader reader;
    const char *end = scan_condition_list(c.text, reader);
    EXPECT_EQ(reader.events, c.events) << c.text;
    if (c.rest)
      EXPECT_STREQ(end + 1, c.rest) << c.text;
    else
      EXPECT_EQ(*end, '\0') << c.text;
  }
}

TEST(ConditionScannerTest, AReaderStopsTheScan) {
  struct stopping_reader final : condition_reader {
    bool on_member(const condition_member &member) override { return member.name != "b"; }
    const char *on_body(const char *start) override { return nullptr; }
  } stops;
  EXPECT_EQ(scan_condition_list("a|b|c}", stops), nullptr);
  EXPECT_EQ(scan_condition_list("a:x}", stops), nullptr);
}

class SwitchIndexTest : public SpecFixture {
 protected:
  std::vector<size_t> named(const char *name, bool starred) {
    std::vector<size_t> found;
    run.switch_index.find(name, starred, &found);
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(SwitchIndexTest, FindsWholeNamesAndPrefixes) {
  switches({"O2", "fpic", "O", "fpic", "fno-pic", "o a.o", "O2"});
  EXPECT_EQ(named("O2", false), (std::vector<size_t>{0, 6}));
  EXPECT_EQ(named("O", false), (std::vector<size_t>{2}));
  EXPECT_EQ(named("O", true), (std::vector<size_t>{0, 2, 6}));
  EXPECT_EQ(named("f", true), (std::vector<size_t>{1, 3, 4}));
  EXPECT_EQ(named("fp", false), (std::vector<size_t>{}));
  EXPECT_EQ(named("", true).size(), 7u);
  EXPECT_EQ(named("z", true), (std::vector<size_t>{}));
}

TEST_F(SwitchIndexTest, FollowsSwitchesSavedLaterAndReplacedArrays) {
  switches({"fpic", "O2"});
  EXPECT_EQ(named("O2", false), (std::vector<size_t>{1}));
  // Saved after the index was made, as self specs do: a new name between
  // the others, and a name seen before.
  switches({"g", "O2"});
  EXPECT_EQ(named("g", false), (std::vector<size_t>{2}));
  EXPECT_EQ(named("O2", false), (std::vector<size_t>{1, 3}));
  EXPECT_EQ(named("", true).size(), 4u);
  // A whole other array, as compare-debug mode swaps in.
  std::vector<switch_record> other(1);
  other[0].name = "g";
  line.switches = other;
  EXPECT_EQ(named("g", false), (std::vector<size_t>{0}));
  EXPECT_EQ(named("O2", false), (std::vector<size_t>{}));
}

TEST_F(SwitchIndexTest, FindsPrefixesAmongManyNamesWithLongCommonBeginnings) {
  // Enough names on each common beginning that they are sorted character by
  // character; some are prefixes of others, and one is saved after a
  // starred lookup.
  words typed;
  for (int i = 0; i < 300; ++i)
    typed.push_back((i % 3 == 0   ? "fdump-rtl-"
                     : i % 3 == 1 ? "fdump-tree-"
                                  : "fdump-rt") +
                    std::to_string(i % 150));
  switches(typed);
  auto starting_with = [&](std::string_view prefix) {
    std::vector<size_t> expected;
    for (size_t i = 0; i < line.switches.size(); ++i)
      if (line.switches[i].name.starts_with(prefix))
        expected.push_back(i);
    return expected;
  };
  for (const char *prefix : {"fdump-rtl-", "fdump-rtl-1", "fdump-rt", "fdump-rt1", "fdump-tree-14",
                             "fdump-", "fdump-rtl-149", "fdump-rtl-1490", "fdump-s"})
    EXPECT_EQ(named(prefix, true), starting_with(prefix)) << prefix;
  switches({"fdump-rtl-1x"});
  EXPECT_EQ(named("fdump-rtl-1", true), starting_with("fdump-rtl-1"));
  EXPECT_EQ(named("fdump-rtl-1x", true), (std::vector<size_t>{300}));
}

TEST_F(SwitchIndexTest, LivenessUsesTheLaterSwitches) {
  // A switch is cancelled by a later opposite one, whatever lies between.
  switches({"fpic", "O1", "fno-pic", "fpic", "O2"});
  EXPECT_FALSE(check_live_switch(line, run.switch_index, 0, -1));
  EXPECT_FALSE(check_live_switch(line, run.switch_index, 1, -1));
  EXPECT_FALSE(check_live_switch(line, run.switch_index, 2, -1));
  EXPECT_TRUE(check_live_switch(line, run.switch_index, 3, -1));
  EXPECT_TRUE(check_live_switch(line, run.switch_index, 4, -1));
}

}  // namespace
