/*
 * Checks how signal and error numbers become text: the C library's wording where it has one,
 * otherwise the number spelled out, and a null pointer for signal numbers out of range.
 */
#include "host/strsignal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Strsignal, KnownSignalsHaveTheCLibraryText) {
  EXPECT_STREQ(host::strsignal(11), "Segmentation fault");
  for (int number : {SIGINT, SIGILL, SIGABRT, SIGFPE, SIGKILL, SIGSEGV, SIGPIPE, SIGTERM})
    EXPECT_STREQ(host::strsignal(number), ::strsignal(number)) << number;
}

// The real-time signals have no text of their own in the C library.
TEST(Strsignal, NumbersWithoutATextAreSpelledOut) {
  EXPECT_STREQ(host::strsignal(SIGRTMAX), ("Signal " + std::to_string(SIGRTMAX)).c_str());
  EXPECT_STREQ(host::strsignal(0), "Signal 0");
}

TEST(Strsignal, NumbersOutsideTheRangeHaveNoText) {
  // NSIG is one past the highest signal number, so it is the first value refused at the upper end.
  for (int number : {-1, -11, NSIG, NSIG + 1, 1000})
    EXPECT_EQ(host::strsignal(number), nullptr) << number;
}

TEST(Xstrerror, HostTextOrUndocumented) {
  EXPECT_STREQ(host::xstrerror(ENOENT), "No such file or directory");
  EXPECT_STREQ(host::xstrerror(ENOSPC), std::strerror(ENOSPC));
  // Unlike strsignal, xstrerror answers an unknown or negative number with a text, not null.
  EXPECT_STREQ(host::xstrerror(99999), "undocumented error #99999");
  EXPECT_STREQ(host::xstrerror(-1), "undocumented error #-1");
}

}  // namespace
