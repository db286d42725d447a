// The bounds on specs that would never end: spec references, nested
// conditions and spec function calls, and specs files that include
// themselves or never stop. Each ends the run with a fatal error that names
// the spec, or gives the reader of the file an error that names it; a run
// that ends early (a fuzz run) leaves no count behind for the next one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/specs.h"
#include "host/xmalloc.h"
#include "tests/driver/spec-test-support.h"

namespace {

namespace fs = std::filesystem;

std::string fatal(const std::string &message) {
  return "kiln: fatal error: " + message + "\ncompilation terminated.\n";
}

// `depth` conditions on -c, one inside the other, around the word "-deep".
std::string nested_conditions(int depth) {
  std::string spec;
  for (int i = 0; i < depth; ++i)
    spec += "%{c:";
  spec += "-deep";
  for (int i = 0; i < depth; ++i)
    spec += "}";
  return spec;
}

class SpecLimitsTest : public SpecFixture {
 protected:
  void SetUp() override {
    SpecFixture::SetUp();
    switches({"c"});
  }
  void TearDown() override {
    host::xexit_set_cleanup_hook(nullptr);
    SpecFixture::TearDown();
  }
};

struct run_ended {};
[[noreturn]] void throw_run_ended(int) { throw run_ended{}; }

TEST_F(SpecLimitsTest, ConditionsNestUpToTheBound) {
  std::string spec = nested_conditions(max_spec_nesting);
  EXPECT_EQ(evaluate_spec_words(evaluator, spec.c_str()), 0);
  EXPECT_EQ(evaluator.state.argbuf, words{"-deep"});
  std::string deeper = nested_conditions(max_spec_nesting + 1);
  EXPECT_EXIT(evaluate_spec_words(evaluator, deeper.c_str()), testing::ExitedWithCode(1),
              testing::StrEq(fatal("spec text 'c:-deep}' nests conditions or spec function "
                                   "calls more than 200 levels deep")));
}

TEST_F(SpecLimitsTest, NestingInANamedSpecNamesIt) {
  set_spec(specs, "deep", nested_conditions(max_spec_nesting + 1), false);
  EXPECT_EXIT(evaluate_spec_words(evaluator, "%(deep)"), testing::ExitedWithCode(1),
              testing::StrEq(fatal("spec 'deep' nests conditions or spec function calls more "
                                   "than 200 levels deep")));
  std::string calls;
  for (int i = 0; i <= max_spec_nesting; ++i)
    calls += "%:if-exists(";
  calls += "/x" + std::string(max_spec_nesting + 1, ')');
  set_spec(specs, "calls", calls, false);
  EXPECT_EXIT(evaluate_spec_words(evaluator, "%(calls)"), testing::ExitedWithCode(1),
              testing::StrEq(fatal("spec 'calls' nests conditions or spec function calls more "
                                   "than 200 levels deep")));
}

TEST_F(SpecLimitsTest, ASpecThatRefersToItselfEnds) {
  set_spec(specs, "self", "%(self)", false);
  EXPECT_EXIT(evaluate_spec_words(evaluator, "%(self)"), testing::ExitedWithCode(1),
              testing::StrEq(fatal("spec 'self': spec references nested more than 100 levels "
                                   "deep")));
  set_spec(specs, "asm", "x %a", false);
  EXPECT_EXIT(evaluate_spec_words(evaluator, "%a"), testing::ExitedWithCode(1),
              testing::StrEq(fatal("spec 'asm': spec references nested more than 100 levels "
                                   "deep")));
}

// A fatal error that does not end the process (the fuzz targets' hook
// throws) must not leave the levels it counted.
TEST_F(SpecLimitsTest, ARunEndedByAFatalErrorLeavesNoCountBehind) {
  host::xexit_set_cleanup_hook(throw_run_ended);
  set_spec(specs, "self", "%{c:%(self)}", false);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i)
    EXPECT_THROW(evaluate_spec_words(evaluator, "%(self)"), run_ended);
  testing::internal::GetCapturedStderr();
  evaluator.state = spec_eval_state{};
  std::string spec = nested_conditions(max_spec_nesting);
  EXPECT_EQ(evaluate_spec_words(evaluator, spec.c_str()), 0);
  EXPECT_EQ(evaluator.state.argbuf, words{"-deep"});
}

class SpecsFileLimitsTest : public SpecLimitsTest {
 protected:
  void SetUp() override {
    SpecLimitsTest::SetUp();
    dir_ = fs::temp_directory_path() / ("kiln-spec-limits-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    SpecLimitsTest::TearDown();
  }

  std::string write(const std::string &name, const std::string &content) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  fs::path dir_;
};

TEST_F(SpecsFileLimitsTest, AFileThatIncludesItselfEnds) {
  std::string path = (dir_ / "self.specs").string();
  write("self.specs", "%include <" + path + ">\n");
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<specs_error> error =
        read_specs({specs, compilers, paths, multilib, options}, path.c_str(), false, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, path + ": specs files included more than 100 levels deep");
  }
  // Every level was counted down: a file that includes another still reads.
  std::string other = write("other.specs", "*other:\nfrom the other file\n\n");
  EXPECT_FALSE(read_specs({specs, compilers, paths, multilib, options},
                          write("first.specs", "%include <" + other + ">\n").c_str(), false,
                          false));
  EXPECT_STREQ(lookup_spec_text(specs, "other"), "from the other file");
}

TEST_F(SpecsFileLimitsTest, ReadingStopsAtTheFirstNulOfADevice) {
  std::string text = "untouched";
  EXPECT_FALSE(load_specs("/dev/zero", text, options));
  EXPECT_EQ(text, "");
}

}  // namespace
