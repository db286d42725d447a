// The registries of files to delete at the end of the run and on failure.

#include "driver/temp-files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/run-context.h"
#include "options/opts.h"
#include "tests/driver/driver-state-support.h"

namespace {

namespace fs = std::filesystem;

class TempFilesTest : public testing::Test {
 protected:
  diagnostic_context diagnostics;  // the test's own, which global_dc names
  scoped_global_dc reporting{diagnostics};
  void SetUp() override {
    reset_driver_state();
    dir_ = fs::temp_directory_path() / ("kiln-temp-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    report_failed_removals_under(nullptr);
    fs::remove_all(dir_);
  }

  std::string make(const std::string &name) {
    std::string path = (dir_ / name).string();
    std::ofstream(path) << "data";
    return path;
  }

  fs::path dir_;
};

TEST_F(TempFilesTest, AlwaysListDeletesEveryFileOnceAndEmpties) {
  std::string a = make("a.s"), b = make("b.o");
  record_temp_file(a.c_str(), true, false);
  record_temp_file(a.c_str(), true, false);
  record_temp_file(b.c_str(), true, false);
  delete_temp_files();
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  // The list is empty now: a new file of the same name stays.
  make("a.s");
  delete_temp_files();
  EXPECT_TRUE(fs::exists(a));
}

TEST_F(TempFilesTest, FailureListIsKeptUntilCleared) {
  std::string out = make("out.o"), both = make("both.o");
  record_temp_file(out.c_str(), false, true);
  record_temp_file(both.c_str(), true, true);
  delete_failure_queue();
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(both));
  // Still listed: a rewritten output is deleted by the next failure.
  make("out.o");
  delete_failure_queue();
  EXPECT_FALSE(fs::exists(out));
  // Cleared: the outputs of a successful step are kept.
  make("out.o");
  clear_failure_queue();
  delete_failure_queue();
  EXPECT_TRUE(fs::exists(out));
}

TEST_F(TempFilesTest, StandardOutputIsNeverAFileToDelete) {
  fs::path previous = fs::current_path();
  fs::current_path(dir_);
  std::string dash = make("-");
  record_temp_file("-", true, true);
  delete_failure_queue();
  delete_temp_files();
  EXPECT_TRUE(fs::exists(dash));
  fs::current_path(previous);
}

// A list remembers which names it holds; once emptied it holds none, so
// the same name is listed again.
TEST_F(TempFilesTest, ANameIsListedAgainAfterItsListWasEmptied) {
  std::string a = make("a.s"), out = make("out.o");
  record_temp_file(a.c_str(), true, false);
  delete_temp_files();
  make("a.s");
  record_temp_file(a.c_str(), true, false);
  delete_temp_files();
  EXPECT_FALSE(fs::exists(a));

  record_temp_file(out.c_str(), false, true);
  clear_failure_queue();
  record_temp_file(out.c_str(), false, true);
  delete_failure_queue();
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(TempFilesTest, OnlyRegularFilesAreRemovedAndMissingOnesSilently) {
  fs::create_directory(dir_ / "sub");
  std::string sub = (dir_ / "sub").string();
  std::string gone = (dir_ / "never-written.o").string();
  record_temp_file(sub.c_str(), true, false);
  record_temp_file(gone.c_str(), true, false);
  testing::internal::CaptureStderr();
  delete_temp_files();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::is_directory(sub));
  EXPECT_FALSE(seen_error());
}

TEST_F(TempFilesTest, FailedRemovalIsAnErrorOnlyUnderVerbose) {
  // A regular file that nobody may remove, not even the superuser.
  const char *fixed = "/proc/self/status";
  ASSERT_NE(unlink(fixed), 0);
  std::string expected = std::string("kiln: error: ") + fixed + ": " + std::strerror(errno) + "\n";

  kiln_options options{};
  const kiln_options *quiet[] = {nullptr, &options};  // outside a run; a run without -v
  for (const kiln_options *reporting : quiet) {
    report_failed_removals_under(reporting);
    testing::internal::CaptureStderr();
    delete_if_ordinary(fixed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(seen_error());
  }

  options.opt_v = 1;
  testing::internal::CaptureStderr();
  delete_if_ordinary(fixed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
  EXPECT_TRUE(seen_error());
}

// A run reports into its own context and, when it ends, deletes what it left
// while its -v still holds; then neither its context nor its options are
// reached any more (a run that returned leaves the exit handler nothing).
TEST_F(TempFilesTest, ARunDeletesWhatItLeftWhileItsOptionsAndContextHold) {
  const char *fixed = "/proc/self/status";
  ASSERT_NE(unlink(fixed), 0);
  std::string expected = std::string("kiln: error: ") + fixed + ": " + std::strerror(errno) + "\n";
  std::string left = make("left");
  testing::internal::CaptureStderr();
  {
    run_context run;
    EXPECT_EQ(global_dc, &run.diagnostics);
    run.options.opt_v = 1;
    record_temp_file(left.c_str(), true, false);
    record_temp_file(fixed, true, false);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(global_dc, &diagnostics);
  EXPECT_FALSE(seen_error());  // counted in the run's context

  record_temp_file(fixed, true, false);
  testing::internal::CaptureStderr();
  delete_temp_files();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
