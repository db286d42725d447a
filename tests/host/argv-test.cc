/*
 * Checks how command-line text is split into arguments, written back as text, and expanded from
 * "@file" arguments. Splitting is checked first, from a table of texts; writing is then checked
 * both against exact text and by splitting its output again, so the two must agree on quoting. The
 * expansion tests build on both: they put response files in a scratch directory, expand an
 * argument vector in place, and compare the vector and the returned flag. Cases that end the
 * process run in a child, where the exit status and the whole of standard error are compared.
 */
#include "host/argv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/host/scratch-dir.h"

namespace {

using Args = std::vector<std::string>;

struct BuildCase {
  const char *what;
  std::string_view text;
  Args expected;
};

// A backslash escapes inside single quotes too, unlike in a POSIX shell: 'a\'b' is a'b. Text
// without any argument still gives one empty argument, so the result is not an empty vector.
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

// The view covers "a b" of a longer literal with no NUL after it; code that looked for a
// terminator would also return "c" and "d".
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
  // Closing the stream flushes it and makes `buffer` and `size` final, so the text may be copied
  // only after this. The buffer then belongs to the caller, who must free it.
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// White space, quotes and backslashes each get a backslash, and a newline ends each argument. The
// newline inside the last argument is escaped, so that it does not split the argument in two.
TEST(Writeargv, QuotesWithBackslashesOneArgumentPerLine) {
  EXPECT_EQ(written({"plain", "a b", "tab\there", "c\\d", "it's", "say \"x\"", "new\nline"}),
            "plain\na\\ b\ntab\\\there\nc\\\\d\nit\\'s\nsay\\ \\\"x\\\"\nnew\\\nline\n");
  // No arguments give no text, which buildargv would read as one empty argument; the round-trip
  // cases therefore have no empty list.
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
  // Unbuffered, so that the write fails inside writeargv. With a buffer, such short text could
  // wait there until fclose, after the result was returned.
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(host::writeargv({"a"}, full), 1);
  // An empty argument is written as a quote pair rather than from its own characters, so its
  // failure is checked separately.
  EXPECT_EQ(host::writeargv({""}, full), 1);
  std::fclose(full);
}

class Expandargv : public ::testing::Test {
 protected:
  // Writes a response file and returns the argument that names it. Tests also put this result
  // unquoted inside other response files, so the scratch path must not hold white space, quotes or
  // backslashes.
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

// buildargv gives one empty argument for such text, but an expanded file must give none. The
// result is still true, because the "@" arguments were replaced.
TEST_F(Expandargv, EmptyOrWhiteSpaceFilesContributeNothing) {
  Args args{"kiln", at("empty", ""), "a", at("blank", " \r\n\t\n")};
  EXPECT_TRUE(host::expandargv(args));
  EXPECT_EQ(args, (Args{"kiln", "a"}));
}

// Three ways to fail: a file that does not exist, a bare "@" with no name, and a directory. None
// counts as an expansion, so the result is false.
TEST_F(Expandargv, UnreadableFilesLeaveTheArgumentUnchanged) {
  const std::string directory = scratch.file("dir");
  std::filesystem::create_directory(directory);
  const Args original{"kiln", at_missing(), "@", "@" + directory, "x"};
  Args args = original;
  EXPECT_FALSE(host::expandargv(args));
  EXPECT_EQ(args, original);
}

// The file exists and is readable, so only its position as the first argument keeps it from being
// expanded.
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

// A FIFO, as a process substitution gives, reports no size: it is read to
// its end all the same.
TEST_F(Expandargv, ReadsAPipeToItsEnd) {
  const std::string fifo = scratch.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own thread
  // while expandargv reads.
  std::thread writer([&] {
    FILE *stream = std::fopen(fifo.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("-c 'a b.c'\n", stream);
    for (int i = 0; i < 10000; ++i)
      std::fprintf(stream, "-I/include/directory/%d\n", i);
    std::fclose(stream);
  });
  Args args{"kiln", "@" + fifo, "last"};
  EXPECT_TRUE(host::expandargv(args));
  // Joined before the ASSERT below, which may return from the test: destroying a thread that is
  // still joinable ends the process.
  writer.join();
  ASSERT_EQ(args.size(), 1u + 2u + 10000u + 1u);
  EXPECT_EQ(args[2], "a b.c");
  // Index 0 is the program name and 1 and 2 are "-c" and "a b.c", so directory n stands at index n
  // + 3.
  EXPECT_EQ(args[10002], "-I/include/directory/9999");
  EXPECT_EQ(args.back(), "last");
}

// The expansion takes time in proportion to the arguments it makes, even
// when response files name one another many times (the fuzz targets rely
// on it: AddressSanitizer makes a quadratic expansion crawl).
TEST_F(Expandargv, NestedFilesMakeTheirArgumentsInOrder) {
  std::string words;
  for (int i = 0; i < 500; ++i)
    words += " w" + std::to_string(i);
  const std::string leaf = at("leaf", words);
  std::string middle_text;
  for (int i = 0; i < 1000; ++i)
    middle_text += leaf + " ";
  // This makes 1001 "@" arguments, the middle file and 1000 mentions of the leaf, which stays
  // below the limit of 1999. They expand to 1000 * 500 words, and the second copy starts at index
  // 501.
  Args args{"kiln", at("middle", middle_text), "end"};
  EXPECT_TRUE(host::expandargv(args));
  ASSERT_EQ(args.size(), 1u + 1000u * 500u + 1u);
  EXPECT_EQ(args[1], "w0");
  EXPECT_EQ(args[500], "w499");
  EXPECT_EQ(args[501], "w0");
  EXPECT_EQ(args.back(), "end");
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
  // The 1000 empty files vanish and the 999 unreadable names stay, beside the program name.
  EXPECT_EQ(args.size(), 1u + 999u);
}

using ExpandargvDeathTest = Expandargv;

// Missing files count towards the limit too. GoogleTest runs suites whose names end in "DeathTest"
// before the others, so these tests fork before other tests start threads.
TEST_F(ExpandargvDeathTest, The2000thAtFileEndsTheRun) {
  Args args{"kiln"};
  args.insert(args.end(), 2000, at_missing());
  EXPECT_EXIT(host::expandargv(args), ::testing::ExitedWithCode(1),
              ::testing::Eq("kiln: error: too many @-files encountered\n"));
}

// A list written by `find -print0` would otherwise lose every name after
// the first.
TEST_F(ExpandargvDeathTest, ANulByteEndsTheRunNamingTheFile) {
  // The explicit length of 8 keeps both NUL bytes; a view made from the literal alone would end
  // after "a.c".
  const std::string list = scratch.write("list", std::string_view("a.c\0b.c\0", 8));
  Args args{"kiln", "-c", "@" + list};
  EXPECT_EXIT(host::expandargv(args), ::testing::ExitedWithCode(1),
              ::testing::Eq("kiln: error: response file " + list +
                            " contains a NUL byte; arguments must be separated by white space\n"));
}

TEST_F(ExpandargvDeathTest, AnEndlessPipeEndsTheRun) {
  Args args{"kiln", "@/dev/stdin"};
  // The whole block runs in the child that EXPECT_EXIT makes, so replacing standard input there
  // does not affect the test program.
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0)
          std::abort();
        if (fork() == 0) {
          // If the writer kept its own copy of the read end, it would block on a full pipe for
          // ever once the reader had exited. With it closed, the next write raises SIGPIPE or
          // fails, and the writer ends.
          close(fds[0]);
          char block[65536];
          std::memset(block, 'x', sizeof block);
          // 1024 blocks of 65536 bytes make exactly 64 MiB, so one more byte passes the limit.
          while (write(fds[1], block, sizeof block) > 0) {
          }
          _exit(0);
        }
        close(fds[1]);
        dup2(fds[0], 0);
        host::expandargv(args);
      },
      ::testing::ExitedWithCode(1),
      ::testing::Eq(
          "kiln: error: response file /dev/stdin is a pipe that holds more than 64 MiB\n"));
}

TEST_F(ExpandargvDeathTest, AFileThatNamesItselfEndsTheRun) {
  const std::string self = scratch.file("self");
  // The path is taken first because the file must contain its own name. Each expansion gives "x"
  // and the same "@" argument again, so only the count of "@" arguments stops it. The different
  // program name shows that the message takes its prefix from the first argument.
  scratch.write("self", "x @" + self + "\n");
  Args args{"my-kiln", "@" + self};
  EXPECT_EXIT(host::expandargv(args), ::testing::ExitedWithCode(1),
              ::testing::Eq("my-kiln: error: too many @-files encountered\n"));
}

}  // namespace
