/*
 * Checks how the program ends when memory runs out or xexit is called, and that allocations of no
 * bytes still work. The cases that end the process run in a child, which is judged by its exit
 * code and its exact standard error text.
 */
#include "host/xmalloc.h"

#include <cstdint>
#include <new>
#include <string>

#include <gtest/gtest.h>

#ifndef __has_feature
// Compilers without this macro could not parse the #if further down; here they take the branch for
// no sanitizer.
#define __has_feature(x) 0
#endif

namespace {

// The name is set in the child, so it does not carry over to other tests.
TEST(XmallocDeathTest, OutOfMemoryReportNamesTheProgram) {
  EXPECT_EXIT(
      {
        host::xmalloc_set_program_name("kiln");
        host::xmalloc_failed(123);
      },
      ::testing::ExitedWithCode(1), ::testing::Eq("\nkiln: out of memory allocating 123 bytes\n"));
}

TEST(XmallocDeathTest, OutOfMemoryReportWithoutProgramName) {
  EXPECT_EXIT(
      {
        host::xmalloc_set_program_name("");
        host::xmalloc_failed(123);
      },
      ::testing::ExitedWithCode(1), ::testing::Eq("\nout of memory allocating 123 bytes\n"));
}

// Writes to standard error because that is the stream EXPECT_EXIT compares.
void report_clean_up() { std::fputs("clean-up ran\n", stderr); }

TEST(XexitDeathTest, RunsTheExitHandlers) {
  EXPECT_EXIT(
      {
        std::atexit(report_clean_up);
        host::xexit(3);
      },
      ::testing::ExitedWithCode(3), ::testing::Eq("clean-up ran\n"));
}

// More than any allocator can give (beyond PTRDIFF_MAX), so the failure does
// not depend on the machine's memory.
TEST(XmallocDeathTest, FailedOperatorNewEndsWithTheReport) {
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer's allocator reports the failure itself";
#else
  const std::size_t huge = SIZE_MAX / 2 + 1;
  const std::string expected =
      "\nkiln: out of memory allocating " + std::to_string(huge) + " bytes\n";
  EXPECT_EXIT(
      {
        host::xmalloc_set_program_name("kiln");
        // A new-expression whose block is unused may be optimized away; a
        // direct call may not.
        ::operator delete[](::operator new[](huge));
      },
      ::testing::ExitedWithCode(1), ::testing::Eq(expected));
#endif
}

// Both blocks are held until the comparison is done, since a freed address could be handed out
// again.
TEST(Xmalloc, ZeroByteAllocationsAreDistinctBlocks) {
  void *first = ::operator new(0);
  void *second = ::operator new(0);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(first, second);
  ::operator delete(first);
  ::operator delete(second);
}

}  // namespace
