// Closing standard output tells whether what the program wrote arrived, and
// why not. Each case runs in a child process of its own, whose standard
// output it redirects and closes; the child's exit code is the error number
// that close_standard_output returned.
#include "host/standard-output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// Makes `path` the process's standard output, or closes it for null.
void redirect_standard_output(const char *path) {
  std::fflush(stdout);
  if (!path) {
    close(STDOUT_FILENO);
    return;
  }
  int fd = open(path, O_WRONLY);
  dup2(fd, STDOUT_FILENO);
  close(fd);
}

[[noreturn]] void exit_with_close_result() { std::_Exit(host::close_standard_output()); }

TEST(StandardOutputDeathTest, WhatArrivedIsNoFailure) {
  EXPECT_EXIT(
      {
        redirect_standard_output("/dev/null");
        std::fputs("text\n", stdout);
        exit_with_close_result();
      },
      testing::ExitedWithCode(0), "");
}

TEST(StandardOutputDeathTest, AFullDeviceGivesItsCause) {
  EXPECT_EXIT(
      {
        redirect_standard_output("/dev/full");
        std::fputs("text\n", stdout);
        exit_with_close_result();
      },
      testing::ExitedWithCode(ENOSPC), "");
}

// The C library drops what it failed to write; the flush keeps the cause.
TEST(StandardOutputDeathTest, AFailedFlushKeepsItsCauseWhenNothingFollows) {
  EXPECT_EXIT(
      {
        redirect_standard_output("/dev/full");
        std::fputs("text\n", stdout);
        host::flush_standard_output();
        exit_with_close_result();
      },
      testing::ExitedWithCode(ENOSPC), "");
}

// An answer longer than the C library's own buffer: the library would write
// parts of it on its own, and after a failure there it may drop the rest
// and the cause with it.
TEST(StandardOutputDeathTest, ALongAnswerFailsWithItsCause) {
  EXPECT_EXIT(
      {
        redirect_standard_output("/dev/full");
        host::buffer_standard_output();
        std::string line(1500, 'x');
        for (int i = 0; i < 20; ++i)
          std::printf("%s\n", line.c_str());
        exit_with_close_result();
      },
      testing::ExitedWithCode(ENOSPC), "");
}

TEST(StandardOutputDeathTest, AClosedOutputFailsOnlyWhenWrittenTo) {
  EXPECT_EXIT(
      {
        redirect_standard_output(nullptr);
        exit_with_close_result();
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        redirect_standard_output(nullptr);
        std::fputs("text\n", stdout);
        exit_with_close_result();
      },
      testing::ExitedWithCode(EBADF), "");
}

}  // namespace
