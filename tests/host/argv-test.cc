#include "host/argv.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/host/scratch-dir.h"

namespace {

using Args = std::vector<std::string>;

struct BuildCase {
  const char *what;
  std::string_view text;
  Args expected;
};

const BuildCase build_cases[] = {
    {"words", "a b  c", {"a", "b", "c"}},
    {"every white-space character separates", "a\tb\nc\vd\fe\rf", {"a", "b", "c", "d", "e", "f"}},
    {"leading and trailing white space", " \n lead trail \r\n", {"lead", "trail"}},
    {"single quotes keep white space", "'a b\tc'", {"a b\tc"}},
    {"double quotes keep white space", "\"a b\nc\"", {"a b\nc"}},
    {"a double quote inside single quotes", "'say \"hi\"'", {"say \"hi\""}},
    {"a single quote inside double quotes", "\"it's\"", {"it's"}},
    {"backslash before white space", "a\\ b c\\\nd", {"a b", "c\nd"}},
    {"backslash before a backslash", "a\\\\b", {"a\\b"}},
    {"backslash before quotes", "\\'\\\"", {"'\""}},
    {"backslash inside single quotes", "'a\\'b'", {"a'b"}},
    {"backslash inside double quotes", "\"a\\\"b\\\\\"", {"a\"b\\"}},
    {"backslash at the very end is dropped", "abc\\", {"abc"}},
    {"touching pieces form one argument", "a'b c'\"d e\"f\\ g", {"ab cd ef g"}},
    {"quote pair is an empty argument", "a '' \"\" b", {"a", "", "", "b"}},
    {"an unclosed quote runs to the end", "x 'a b", {"x", "a b"}},
    {"quoted, then escaped white space on the next line", "a \"b c\"\n\\ d", {"a", "b c", " d"}},
    {"empty text", "", {""}},
    {"white space alone", " \t\n", {""}},
};

TEST(Buildargv, Splits) {
  for (const BuildCase &c : build_cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::buildargv(c.text), c.expected);
  }
}

TEST(Buildargv, TakesTheWholeViewOnly) {
  const std::string_view text = std::string_view("a b c d").substr(0, 3);
  EXPECT_EQ(host::buildargv(text), (Args{"a", "b"}));
}

// The arguments that writeargv produces for `args`, as text.
std::string written(const Args &args) {
  char *buffer = nullptr;
  std::size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  EXPECT_EQ(host::writeargv(args, stream), 0);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(Writeargv, QuotesWithBackslashesOneArgumentPerLine) {
  EXPECT_EQ(written({"plain", "a b", "tab\there", "c\\d", "it's", "say \"x\"", "new\nline"}),
            "plain\na\\ b\ntab\\\there\nc\\\\d\nit\\'s\nsay\\ \\\"x\\\"\nnew\\\nline\n");
  EXPECT_EQ(written({}), "");
}

// An empty line would be read back as nothing at all.
TEST(Writeargv, WritesAnEmptyArgumentAsAPairOfQuotes) {
  EXPECT_EQ(written({"a", "", "b"}), "a\n''\nb\n");
}

const Args round_trip_cases[] = {
    {"a b", " leading", "trailing ", "   "},
    {"", "x", ""},
    {""},
    {"\\", "\\\\ end\\", "'", "\"", "'\"'"},
    {"all\t\n\v\f\r white"},
    {"@looks-like-a-response-file", "-o", "out file.o"},
    {"bytes \x01\x7f\x80\xff stay"},
};

TEST(Writeargv, BuildargvReadsTheSameArgumentsBack) {
  for (const Args &args : round_trip_cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(host::buildargv(written(args)), args);
  }
}

TEST(Writeargv, NullStreamFails) { EXPECT_EQ(host::writeargv({"a"}, nullptr), 1); }

TEST(Writeargv, FailedWriteFails) {
  FILE *full = std::fopen("/dev/full", "w");
  if (full == nullptr)
    GTEST_SKIP() << "no /dev/full";
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(host::writeargv({"a"}, full), 1);
  EXPECT_EQ(host::writeargv({""}, full), 1);
  std::fclose(full);
}

class Expandargv : public ::testing::Test {
 protected:
  std::string at(std::string_view name, std::string_view content) {
    return "@" + scratch.write(name, content);
  }
  std::string at_missing() { return "@" + scratch.file("missing"); }
  ScratchDir scratch;
};

TEST_F(Expandargv, ReplacesTheArgumentInPlace) {
  Args args{"kiln", "-c", at("rsp", "a \"b c\"\n\\ d"), "main.d"};
  EXPECT_TRUE(host::expandargv(args));
  EXPECT_EQ(args, (Args{"kiln", "-c", "a", "b c", " d", "main.d"}));
}

TEST_F(Expandargv, ExpandsEveryResponseFileAndNestedOnesInOrder) {
  const std::string inner = at("inner", "i1 i2");
  Args args{"kiln", at("outer", "o1 " + inner + " o2"), "mid", at("last", "l1")};
  EXPECT_TRUE(host::expandargv(args));
  EXPECT_EQ(args, (Args{"kiln", "o1", "i1", "i2", "o2", "mid", "l1"}));
}

TEST_F(Expandargv, EmptyOrWhiteSpaceFilesContributeNothing) {
  Args args{"kiln", at("empty", ""), "a", at("blank", " \r\n\t\n")};
  EXPECT_TRUE(host::expandargv(args));
  EXPECT_EQ(args, (Args{"kiln", "a"}));
}

TEST_F(Expandargv, UnreadableFilesLeaveTheArgumentUnchanged) {
  const std::string directory = scratch.file("dir");
  std::filesystem::create_directory(directory);
  const Args original{"kiln", at_missing(), "@", "@" + directory, "x"};
  Args args = original;
  EXPECT_FALSE(host::expandargv(args));
  EXPECT_EQ(args, original);
}

TEST_F(Expandargv, NeverExpandsTheProgramName) {
  const Args original{at("prog", "replaced"), "a"};
  Args args = original;
  EXPECT_FALSE(host::expandargv(args));
  EXPECT_EQ(args, original);
}

TEST_F(Expandargv, LeavesOtherArgumentsAlone) {
  const Args original{"kiln", "", "a@b", "-", "x@"};
  Args args = original;
  EXPECT_FALSE(host::expandargv(args));
  EXPECT_EQ(args, original);
}

TEST_F(Expandargv, ReadsTheTextUpToTheFirstNulByte) {
  Args args{"kiln", at("nul", std::string_view("a b\0c d", 7))};
  EXPECT_TRUE(host::expandargv(args));
  EXPECT_EQ(args, (Args{"kiln", "a", "b"}));
}

TEST_F(Expandargv, ReadsBackWhatWriteargvWrote) {
  const Args written_args{"-o", "a b.o", "", "it's", "\\"};
  const std::string path = scratch.file("written");
  FILE *stream = std::fopen(path.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(host::writeargv(written_args, stream), 0);
  ASSERT_EQ(std::fclose(stream), 0);
  Args args{"kiln", "@" + path};
  EXPECT_TRUE(host::expandargv(args));
  EXPECT_EQ(args, (Args{"kiln", "-o", "a b.o", "", "it's", "\\"}));
}

// 1999 "@" arguments are handled, whether or not their files can be read.
TEST_F(Expandargv, HandlesUpTo1999AtFiles) {
  Args args{"kiln"};
  args.insert(args.end(), 1000, at("empty", ""));
  args.insert(args.end(), 999, at_missing());
  EXPECT_TRUE(host::expandargv(args));
  EXPECT_EQ(args.size(), 1u + 999u);
}

using ExpandargvDeathTest = Expandargv;

TEST_F(ExpandargvDeathTest, The2000thAtFileEndsTheRun) {
  Args args{"kiln"};
  args.insert(args.end(), 2000, at_missing());
  EXPECT_EXIT(host::expandargv(args), ::testing::ExitedWithCode(1),
              ::testing::Eq("kiln: error: too many @-files encountered\n"));
}

TEST_F(ExpandargvDeathTest, AFileThatNamesItselfEndsTheRun) {
  const std::string self = scratch.file("self");
  scratch.write("self", "x @" + self + "\n");
  Args args{"my-kiln", "@" + self};
  EXPECT_EXIT(host::expandargv(args), ::testing::ExitedWithCode(1),
              ::testing::Eq("my-kiln: error: too many @-files encountered\n"));
}

}  // namespace
