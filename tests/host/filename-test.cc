/*
 * Table-driven checks of the file name helpers: whole and bounded comparison, the start of the
 * base name and the start of the suffix. Each test walks its constant table and puts the row's
 * input into a SCOPED_TRACE, so a failure names the row. The rows pin POSIX naming, where
 * backslashes, drive letters and case get no special treatment.
 */
#include "host/filename.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct CompareCase {
  const char *a;
  const char *b;
  int expected;
};

// The exact differences, not only their signs: callers may rely on either.
const CompareCase compare_cases[] = {
    {"", "", 0},
    {"dir/file.d", "dir/file.d", 0},
    {"abc", "abd", 'c' - 'd'},
    {"abd", "abc", 'd' - 'c'},
    {"ab", "abc", -'c'},
    {"abc", "ab", 'c'},
    {"FILE.D", "file.d", 'F' - 'f'},       // case matters
    {"DIR/FILE", "dir\\file", 'D' - 'd'},  // so does the separator
    {"a/b", "a\\b", '/' - '\\'},
    {"\xff", "a", 0xff - 'a'},  // bytes compare unsigned
};

TEST(FilenameCmp, ComparesByteForByte) {
  for (const CompareCase &c : compare_cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(host::filename_cmp(c.a, c.b), c.expected);
  }
}

struct NcompareCase {
  const char *a;
  const char *b;
  std::size_t n;
  int expected;
};

// With n = 3 "abcX" and "abcY" are equal because the fourth byte is not reached; with n = 4 the
// result is 'X' - 'Y'.
const NcompareCase ncompare_cases[] = {
    {"abc", "xyz", 0, 0},           {"abcX", "abcY", 3, 0},
    {"abcX", "abcY", 4, 'X' - 'Y'}, {"ab", "ab", 10, 0},  // both end within n
    {"ab", "abc", 10, -'c'},        {"abc", "ab", 10, 'c'},
    {"Abc", "abc", 1, 'A' - 'a'},   {"a/", "a\\", 2, '/' - '\\'},
};

TEST(FilenameNcmp, ComparesAtMostNBytes) {
  for (const NcompareCase &c : ncompare_cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b + " n=" + std::to_string(c.n));
    EXPECT_EQ(host::filename_ncmp(c.a, c.b, c.n), c.expected);
  }
}

struct BasenameCase {
  const char *name;
  std::size_t base_offset;
};

const BasenameCase basename_cases[] = {
    {"main.d", 0},      {"/usr/lib/libc.a", 9},
    {"dir/sub/", 8},  // empty after a trailing separator
    {"/", 1},           {"", 0},
    {"c:main.d", 0},     // no drive letters
    {"dir\\main.d", 0},  // a backslash is an ordinary character
    {"a\\b/c\\d", 4},   {"//double//sep", 10},
};

TEST(Lbasename, PointsAfterTheLastSlash) {
  for (const BasenameCase &c : basename_cases) {
    SCOPED_TRACE(c.name);
    // Compares addresses, not text: the result must point into the argument itself, at its
    // terminating NUL for "dir/sub/".
    EXPECT_EQ(host::lbasename(c.name), c.name + c.base_offset);
  }
}

struct SuffixCase {
  const char *name;
  // Index of the suffix's dot, or the length of the name when the base name has none: "dir.x/main"
  // gives 10, since a directory's dot does not count.
  size_t suffix_start;
};

const SuffixCase suffix_cases[] = {
    {"main.d", 4},       {"dir/main.tar.gz", 12},
    {"main", 4},         {"dir.x/main", 10},
    {"dir/.profile", 4},  // a leading '.' starts the suffix too
    {"main.", 4},        {"", 0},
    {"a.b/", 4},
};

TEST(SuffixStart, IsTheLastDotOfTheBaseName) {
  for (const SuffixCase &c : suffix_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::suffix_start(c.name), c.suffix_start);
  }
}

}  // namespace
