/*
 * Pins the POSIX path rules: a slash separates directories, a backslash or colon does not, and a
 * path is absolute only when it starts with a slash.
 */
#include "host/host-conventions.h"

#include <gtest/gtest.h>

namespace {

// Evaluated at compile time, so is_dir_separator must stay usable in constant expressions.
static_assert(host::is_dir_separator('/'));
static_assert(!host::is_dir_separator('\\'));
static_assert(!host::is_dir_separator(':'));

TEST(IsAbsolutePath, OnlyALeadingSlash) {
  struct Case {
    const char *path;
    bool absolute;
  };
  const Case cases[] = {
      {"/", true},    {"/usr/lib", true},   {"//net", true},   {"", false},        {"lib/", false},
      {"./a", false}, {"\\windows", false}, {"c:/dir", false}, {"c:\\dir", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(host::is_absolute_path(c.path), c.absolute) << c.path;
}

}  // namespace
