// Compare-debug mode in-process: the second switch set, the spec functions
// that name the dumps and the seed, and the comparison of two dumps.

#include "driver/compare-debug.h"
#include "tests/driver/spec-test-support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compilers.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "options/opts.h"

namespace {

namespace fs = std::filesystem;

// These tests work straight on the fixture's switch list, compare_debug state and evaluator,
// without starting a compilation. Apart from the random number check, a test sets up that state,
// then prepares the switch sets, evaluates a spec or compares two dumps, and reads the outcome
// from switch lists, words, recorded names or stderr. Evaluations leave traces in compare_debug
// that later ones use, so the order of phases inside a test matters.
class CompareDebugTest : public SpecFixture {
 protected:
  // Flattens each switch to its name and arguments joined by spaces, so "o" with the argument
  // "a.o" reads "o a.o". Switches marked SWITCH_STATE_IGNORED are left out, which is how a dropped
  // switch shows in an expected list.
  static words names(const std::vector<switch_record> &set) {
    words result;
    for (const switch_record &s : set) {
      std::string name = s.name;
      for (const std::string &arg : s.arguments)
        name += " " + arg;
      if (!(s.live_state & SWITCH_STATE_IGNORED))
        result.push_back(name);
    }
    return result;
  }

  // Returns a copy of argbuf, so words kept from one evaluation stay unchanged when the next one
  // fills the buffer.
  words eval(const char *spec) {
    evaluate_spec_words(evaluator, spec);
    return evaluator.state.argbuf;
  }
};

TEST_F(CompareDebugTest, SecondSetDropsOutputsAndAddsTheOptions) {
  switches({"c", "o a.o", "MD", "fcompare-debug=-gtoggle"});
  compare_debug.compare_debug = COMPARE_DEBUG_FIRST;
  compare_debug.compare_debug_opt = "-gtoggle";
  prepare_compare_debug_switches(evaluator);
  EXPECT_EQ(compare_debug.compare_debug, COMPARE_DEBUG_FIRST);
  // The user's own set must survive intact, because the second set is built beside it in
  // switches_debug_check[1].
  EXPECT_EQ(names(line.switches), (words{"c", "o a.o", "MD", "fcompare-debug=-gtoggle"}));
  EXPECT_EQ(names(compare_debug.switches_debug_check[1]),
            (words{"c", "fcompare-debug=-gtoggle", "w", "S", "o /dev/null", "fcompare-debug-second",
                   "gtoggle"}));
  // The object name dropped along with "o a.o" is kept here for the second compilation's auxiliary
  // name.
  EXPECT_EQ(compare_debug.debug_auxbase_opt, "-auxbase-strip a.o");
}

TEST_F(CompareDebugTest, SecondOnlyKeepsOneNegativeSet) {
  switches({"fcompare-debug-second"});
  compare_debug.compare_debug = COMPARE_DEBUG_FIRST;
  compare_debug.compare_debug_second = true;
  compare_debug.compare_debug_opt = "-O0";
  prepare_compare_debug_switches(evaluator);
  // With compare_debug_second set, preparation moves the mode from first to second and puts the
  // added options into line.switches itself.
  EXPECT_EQ(compare_debug.compare_debug, COMPARE_DEBUG_SECOND);
  EXPECT_EQ(names(line.switches), (words{"fcompare-debug-second", "w", "S", "o /dev/null", "O0"}));
  // Names carry ".gk" while the second compilation's specs are evaluated.
  EXPECT_EQ(eval("%b %B"), (words{"main.gk", "main.d.gk"}));
}

TEST_F(CompareDebugTest, DumpNamesAndTheSharedSeed) {
  compare_debug.compare_debug = COMPARE_DEBUG_FIRST;
  words first = eval("%:compare-debug-dump-opt()");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_THAT(first[0], testing::MatchesRegex("-frandom-seed=(0|0x[0-9a-f]+)"));
  EXPECT_THAT(first[1], testing::MatchesRegex("-fdump-final-insns=.*/cc[A-Za-z0-9]{6}\\.gkd"));
  // Copied now because the second evaluation uses up the stored seed and leaves it empty.
  std::string seed = compare_debug.random_seed;
  EXPECT_FALSE(seed.empty());

  compare_debug.compare_debug = COMPARE_DEBUG_SECOND;
  words second = eval("%:compare-debug-dump-opt()");
  EXPECT_EQ(second[0], "-frandom-seed=" + seed);
  // The extra ".gk" keeps the second dump from overwriting the first.
  EXPECT_THAT(second[1], testing::EndsWith(".gk.gkd"));
  EXPECT_TRUE(compare_debug.random_seed.empty());
  EXPECT_NE(compare_debug.debug_check_temp_file[0], compare_debug.debug_check_temp_file[1]);
}

TEST_F(CompareDebugTest, UserDumpsAndOutputNamedDumps) {
  // Outside the mode, a plain dump option asks for nothing.
  EXPECT_EQ(eval("%:compare-debug-dump-opt()"), words{});
  switches({"fdump-final-insns=x.dump"});
  compare_debug.compare_debug = COMPARE_DEBUG_FIRST;
  EXPECT_EQ(eval("%:compare-debug-dump-opt()").size(), 1u);  // only the seed
  // No dump option is added, but the user's file is still recorded as the first one to compare.
  EXPECT_EQ(compare_debug.debug_check_temp_file[0], "x.dump");

  SetUp();
  switches({"fdump-final-insns=.", "c", "o a.o"});
  compare_debug.compare_debug = COMPARE_DEBUG_FIRST;
  words options = eval("%:compare-debug-dump-opt()");
  // A "." asks for a name made from the output: "a.o" plus ".gkd" gives "a.o.gkd".
  EXPECT_EQ(options.back(), "-fdump-final-insns=a.o.gkd");
}

TEST_F(CompareDebugTest, AuxbaseOfTheSecondCompilation) {
  compare_debug.compare_debug = COMPARE_DEBUG_FIRST;
  EXPECT_EQ(eval("%:compare-debug-auxbase-opt(main.gk)"), words{});
  compare_debug.compare_debug = COMPARE_DEBUG_SECOND;
  // Without a saved option the name comes from the argument: "main.gk" loses ".gk" and becomes
  // "main".
  EXPECT_EQ(eval("%:compare-debug-auxbase-opt(main.gk)"), (words{"-auxbase", "main"}));
  compare_debug.debug_auxbase_opt = "-auxbase-strip out.o";
  // A saved option wins over the argument and is split into separate words.
  EXPECT_EQ(eval("%:compare-debug-auxbase-opt(main.gk)"), (words{"-auxbase-strip", "out.o"}));
}

TEST_F(CompareDebugTest, WrongArgumentsAreFatal) {
  struct {
    const char *spec;
    const char *message;
  } cases[] = {
      {"%:compare-debug-dump-opt(x)", "too many arguments to %:compare-debug-dump-opt"},
      {"%:compare-debug-self-opt(x)", "too many arguments to %:compare-debug-self-opt"},
      {"%:compare-debug-auxbase-opt()", "too few arguments to %:compare-debug-auxbase-opt"},
      {"%:compare-debug-auxbase-opt(a b)", "too many arguments to %:compare-debug-auxbase-opt"},
      {"%:compare-debug-auxbase-opt(main)",
       "argument to %:compare-debug-auxbase-opt does not end in .gk"},
  };
  compare_debug.compare_debug = COMPARE_DEBUG_SECOND;
  // EXPECT_EXIT runs the statement in a child process, so a fatal error ends only that child and
  // the loop goes on.
  for (const auto &c : cases)
    EXPECT_EXIT(evaluate_spec_words(evaluator, c.spec), testing::ExitedWithCode(1),
                testing::StrEq(std::string("kiln: fatal error: ") + c.message +
                               "\ncompilation terminated.\n"))
        << c.spec;
}

TEST_F(CompareDebugTest, ComparingDumps) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // dumps.
  fs::path dir = fs::temp_directory_path() / ("kiln-cd-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto dump = [&](const char *name, const char *text) {
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before anything compares it.
    std::ofstream((dir / name).string()) << text;
    return (dir / name).string();
  };
  // In the last pair the first dump is a prefix of the second, so a comparison that stopped at the
  // shorter file's end would miss the difference.
  struct {
    const char *first;
    const char *second;
    const char *error;
  } cases[] = {
      {"insns\n", "insns\n", ""},
      {"insns\n", "other\n", "kiln: error: dir/main.d: -fcompare-debug failure\n"},
      {"insns\n", "insns\nmore\n", "kiln: error: dir/main.d: -fcompare-debug failure\n"},
  };
  for (const auto &c : cases) {
    compare_debug.debug_check_temp_file[0] = dump("a.gkd", c.first);
    compare_debug.debug_check_temp_file[1] = dump("a.gk.gkd", c.second);
    testing::internal::CaptureStderr();
    EXPECT_EQ(compare_files(compare_debug, sequence), *c.error ? 1 : 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
  }
  // Slot 0 still names the dump from the last round, so only the second file fails to open.
  compare_debug.debug_check_temp_file[1] = (dir / "missing").string();
  testing::internal::CaptureStderr();
  EXPECT_EQ(compare_files(compare_debug, sequence), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kiln: error: dir/main.d: could not open compare-debug file " +
                (dir / "missing").string() + "\n");
  fs::remove_all(dir);
}

TEST_F(CompareDebugTest, RandomNumbersVary) { EXPECT_NE(get_random_number(), get_random_number()); }

}  // namespace
