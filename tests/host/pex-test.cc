#include "host/pex-common.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/host/scoped-env.h"
#include "tests/host/scratch-dir.h"

namespace {

using Argv = std::vector<const char *>;

constexpr int pipes = host::PEX_INIT_USE_PIPES;

// Starts one stage; fails the test if the layer refuses.
void run_stage(host::process_set &set, int flags, Argv argv) {
  argv.push_back(nullptr);
  int err = -1;
  const char *errmsg = host::pex_run(set, flags, argv[0], argv.data(), nullptr, nullptr, &err);
  ASSERT_EQ(errmsg, nullptr) << argv[0] << ": " << errmsg << " (error " << err << ")";
}

// The status word of a single command run as the last stage.
int status_of(Argv argv, int run_flags = 0) {
  auto set = host::pex_init(pipes, "kiln", nullptr);
  run_stage(*set, host::PEX_RUN_LAST | run_flags, std::move(argv));
  int status = -1;
  EXPECT_TRUE(host::pex_get_status(*set, 1, &status));
  return status;
}

// What the process layer reports when it cannot start `program`.
struct StartFailure {
  std::string message;
  int err;
};

StartFailure start_failure(const char *program, int run_flags) {
  auto set = host::pex_init(pipes, "kiln", nullptr);
  const char *argv[] = {program, nullptr};
  int err = 0;
  const char *errmsg =
      host::pex_run(*set, host::PEX_RUN_LAST | run_flags, program, argv, nullptr, nullptr, &err);
  // The set stays usable: it has no child to report.
  int status = -1;
  EXPECT_TRUE(host::pex_get_status(*set, 1, &status));
  EXPECT_EQ(status, 0);
  return {errmsg ? errmsg : "", err};
}

// Sends what the last stages write to the caller's standard output into a
// file for the time of one scope.
class CapturedStdout {
 public:
  explicit CapturedStdout(std::string path) : path_(std::move(path)) {
    std::fflush(stdout);
    saved_ = dup(1);
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
  }
  ~CapturedStdout() { restore(); }
  CapturedStdout(const CapturedStdout &) = delete;
  CapturedStdout &operator=(const CapturedStdout &) = delete;

  // Restores the standard output and returns what was written.
  std::string text() {
    restore();
    std::ifstream in(path_);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

 private:
  void restore() {
    if (saved_ < 0)
      return;
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
  }

  std::string path_;
  int saved_ = -1;
};

// The descriptors open in this process.
int open_descriptor_count() {
  int count = 0;
  if (DIR *dir = opendir("/proc/self/fd")) {
    while (const dirent *entry = readdir(dir))
      count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

using Pipeline = std::vector<Argv>;

// Runs `stages` as one pipeline whose last stage writes `output`, in a
// process of its own whose alarm ends the whole group: a pipe end held where
// it should not be makes a stage wait for ever, and the test fails instead of
// hanging. Exits with 0 when every stage was waited for and the last one
// succeeded.
[[noreturn]] void run_guarded_pipeline(const Pipeline &stages, const std::string &output) {
  setpgid(0, 0);
  std::signal(SIGALRM, [](int) { kill(0, SIGKILL); });
  alarm(10);
  std::vector<int> statuses(stages.size(), -1);
  {
    CapturedStdout captured(output);
    auto set = host::pex_init(pipes, "kiln", nullptr);
    for (size_t i = 0; i < stages.size(); ++i)
      run_stage(*set, i + 1 == stages.size() ? host::PEX_RUN_LAST : 0, stages[i]);
    if (set->child_handles.size() != stages.size())
      _exit(2);
    if (!host::pex_get_status(*set, int(stages.size()), statuses.data()))
      _exit(3);
  }
  _exit(statuses.back() == 0 ? 0 : 4);
}

struct PipelineCase {
  const char *what;
  Pipeline stages;
  const char *first_line;
};

TEST(ProcessSetDeathTest, PipelinesOfThreeStagesEnd) {
  const PipelineCase cases[] = {
      // Every reader sees end-of-file once the first stage has ended: no
      // write end stays open in the caller or in a later stage.
      {"when the first stage ends",
       {{"/bin/echo", "through", "three stages"}, {"/bin/cat"}, {"/bin/cat", "-"}},
       "through three stages"},
      // A writer whose reader has ended gets a broken pipe: no read end stays
      // open in the caller or in the writer itself.
      {"when a later stage stops reading",
       {{"/usr/bin/yes"}, {"/usr/bin/head", "-n", "1"}, {"/bin/cat"}},
       "y"},
  };
  for (const PipelineCase &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const std::string output = scratch.file("out");
    EXPECT_EXIT(run_guarded_pipeline(c.stages, output), ::testing::ExitedWithCode(0), "");
    std::ifstream in(output);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, c.first_line);
  }
}

TEST(ProcessSet, LeavesNoDescriptorOpenInTheCaller) {
  ScratchDir scratch;
  const int before = open_descriptor_count();
  {
    CapturedStdout captured(scratch.file("out"));
    auto set = host::pex_init(pipes, "kiln", nullptr);
    run_stage(*set, 0, {"/bin/echo", "x"});
    run_stage(*set, 0, {"/bin/cat"});
    // A stage that cannot start between two that did.
    const char *missing[] = {"/nonexistent/kiln-stage", nullptr};
    int err = 0;
    EXPECT_NE(host::pex_run(*set, 0, missing[0], missing, nullptr, nullptr, &err), nullptr);
    int statuses[2];
    EXPECT_TRUE(host::pex_get_status(*set, 2, statuses));
  }
  EXPECT_EQ(open_descriptor_count(), before);
}

TEST(ProcessSet, FirstStageReadsTheCallersStandardInput) {
  ScratchDir scratch;
  const std::string input = scratch.write("in", "from the caller\n");
  const int saved = dup(0);
  const int fd = open(input.c_str(), O_RDONLY);
  dup2(fd, 0);
  close(fd);
  std::string text;
  {
    CapturedStdout captured(scratch.file("out"));
    EXPECT_EQ(status_of({"/bin/cat"}), 0);
    text = captured.text();
  }
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(text, "from the caller\n");
}

struct StatusCase {
  const char *what;
  Argv argv;
  int expected;  // the whole status word
};

TEST(ProcessSet, StatusWordsInTheClassicEncoding) {
  const StatusCase cases[] = {
      {"success", {"/bin/true"}, 0},
      {"exit code 1", {"/bin/false"}, 1 << 8},
      {"exit code 3 is an ordinary exit", {"/bin/sh", "-c", "exit 3"}, 3 << 8},
      {"exit code 5", {"/bin/sh", "-c", "exit 5"}, 5 << 8},
      {"only the low byte of 258 survives", {"/bin/sh", "-c", "exit 258"}, 2 << 8},
      {"killed by SIGTERM", {"/bin/sh", "-c", "kill -TERM $$"}, SIGTERM},
      {"killed by SIGKILL", {"/bin/sh", "-c", "kill -KILL $$"}, SIGKILL},
  };
  for (const StatusCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(status_of(c.argv), c.expected);
  }
}

TEST(ProcessSet, SignalInTheLowSevenBitsEvenWithACoreDump) {
  const int status = status_of({"/bin/sh", "-c", "kill -SEGV $$"});
  EXPECT_EQ(status & 0x7f, SIGSEGV);
  EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(ProcessSet, StatusesComeInStartOrderAndExtraEntriesAreZero) {
  auto set = host::pex_init(pipes, "kiln", nullptr);
  run_stage(*set, 0, {"/bin/sh", "-c", "exit 7"});
  run_stage(*set, host::PEX_RUN_LAST, {"/bin/sh", "-c", "cat >/dev/null; exit 9"});
  int statuses[4] = {-1, -1, -1, -1};
  ASSERT_TRUE(host::pex_get_status(*set, 4, statuses));
  EXPECT_EQ(statuses[0], 7 << 8);
  EXPECT_EQ(statuses[1], 9 << 8);
  EXPECT_EQ(statuses[2], 0);
  EXPECT_EQ(statuses[3], 0);
  // Asking again gives the same answer without waiting again.
  int again[2];
  ASSERT_TRUE(host::pex_get_status(*set, 2, again));
  EXPECT_EQ(again[0], 7 << 8);
  EXPECT_EQ(again[1], 9 << 8);
}

TEST(ProcessSet, NoStageAfterTheLast) {
  auto set = host::pex_init(pipes, "kiln", nullptr);
  run_stage(*set, host::PEX_RUN_LAST, {"/bin/true"});
  const char *argv[] = {"/bin/true", nullptr};
  int err = -1;
  const char *errmsg =
      host::pex_run(*set, host::PEX_RUN_LAST, argv[0], argv, nullptr, nullptr, &err);
  ASSERT_NE(errmsg, nullptr);
  EXPECT_STREQ(errmsg, "pipeline already complete");
  EXPECT_EQ(err, 0);
}

struct StartFailureCase {
  const char *what;
  const char *program;
  int run_flags;
  int err;
};

TEST(ProcessSet, ProgramThatCannotStartGivesItsNameAndTheError) {
  ScratchDir scratch;
  const std::string plain_file = scratch.write("not-executable", "data\n");
  const StartFailureCase cases[] = {
      {"missing, searched on PATH", "kiln-no-such-program", host::PEX_RUN_SEARCH, ENOENT},
      {"missing, named by a path", "/nonexistent/compd", 0, ENOENT},
      {"missing, named by a path and searched", "/nonexistent/compd", host::PEX_RUN_SEARCH, ENOENT},
      {"not executable", plain_file.c_str(), 0, EACCES},
      {"a directory", scratch.path().c_str(), 0, EACCES},
  };
  for (const StartFailureCase &c : cases) {
    SCOPED_TRACE(c.what);
    const StartFailure failure = start_failure(c.program, c.run_flags);
    EXPECT_EQ(failure.message, c.program);
    EXPECT_EQ(failure.err, c.err);
  }
}

class SearchTest : public ::testing::Test {
 protected:
  SearchTest() {
    mkdir(scratch.file("bin").c_str(), 0755);
    mkdir(scratch.file("other").c_str(), 0755);
    // "#!" scripts are run by the kernel.
    install("bin/kiln-pex-probe", "#!/bin/sh\nexit 7\n");
    install("other/kiln-pex-probe", "#!/bin/sh\nexit 8\n");
  }
  void install(const std::string &name, const std::string &script) {
    const std::string path = scratch.write(name, script);
    chmod(path.c_str(), 0755);
  }
  ScratchDir scratch;
};

TEST_F(SearchTest, SearchUsesThePathInOrder) {
  const std::string path =
      scratch.file("empty") + ":" + scratch.file("bin") + ":" + scratch.file("other");
  ScopedEnv env("PATH", path.c_str());
  EXPECT_EQ(status_of({"kiln-pex-probe"}, host::PEX_RUN_SEARCH), 7 << 8);
}

TEST_F(SearchTest, WithoutSearchTheNameIsNotLookedUp) {
  ScopedEnv env("PATH", scratch.file("bin").c_str());
  const StartFailure failure = start_failure("kiln-pex-probe", 0);
  EXPECT_EQ(failure.message, "kiln-pex-probe");
  EXPECT_EQ(failure.err, ENOENT);
}

TEST_F(SearchTest, NameWithASlashIsNotSearched) {
  // bin/kiln-pex-probe exists under a PATH directory, not under the current
  // directory.
  ScopedEnv env("PATH", scratch.path().c_str());
  const StartFailure failure = start_failure("bin/kiln-pex-probe", host::PEX_RUN_SEARCH);
  EXPECT_EQ(failure.err, ENOENT);
  EXPECT_EQ(status_of({(scratch.file("bin") + "/kiln-pex-probe").c_str()}), 7 << 8);
}

double seconds(const host::process_times &t) {
  return t.user_secs + t.user_usecs / 1e6 + t.system_secs + t.system_usecs / 1e6;
}

// Keeps the processor busy for a while, with no program other than the shell.
const Argv busy_child = {"/bin/sh", "-c", "i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done"};

TEST(ProcessTimes, RecordedForEveryChild) {
  auto set = host::pex_init(pipes | host::PEX_INIT_RECORD_TIMES, "kiln", nullptr);
  run_stage(*set, 0, busy_child);
  run_stage(*set, host::PEX_RUN_LAST, {"/bin/sh", "-c", "cat >/dev/null"});
  host::process_times times[3];
  std::memset(times, 0xff, sizeof times);
  ASSERT_TRUE(host::pex_get_times(*set, 3, times));
  EXPECT_GT(seconds(times[0]), 0.01);
  EXPECT_LT(times[0].user_usecs, 1000000u);
  EXPECT_LT(times[0].system_usecs, 1000000u);
  EXPECT_EQ(seconds(times[2]), 0.0) << "entries beyond the children are zero";
  int statuses[2];
  ASSERT_TRUE(host::pex_get_status(*set, 2, statuses));
  EXPECT_EQ(statuses[0], 0);
}

TEST(ProcessTimes, NotAvailableUnlessRecorded) {
  auto set = host::pex_init(pipes, "kiln", nullptr);
  run_stage(*set, host::PEX_RUN_LAST, {"/bin/true"});
  host::process_times times[1];
  EXPECT_FALSE(host::pex_get_times(*set, 1, times));
}

TEST(ProcessSet, SignalReachesRunningChildren) {
  auto set = host::pex_init(pipes, "kiln", nullptr);
  run_stage(*set, 0, {"/bin/sleep", "30"});
  run_stage(*set, host::PEX_RUN_LAST, {"/bin/sleep", "30"});
  host::pex_signal_children(SIGTERM);
  int statuses[2];
  ASSERT_TRUE(host::pex_get_status(*set, 2, statuses));
  EXPECT_EQ(statuses[0], SIGTERM);
  EXPECT_EQ(statuses[1], SIGTERM);
}

// The host's operations, with a signal to the driver the moment a child has
// started: the handler's ending of the children must reach that child too.
void kill_the_children(int) { host::pex_signal_children(SIGKILL); }

pid_t start_then_signal(int flags, const char *program, const char *const *argv, int in, int out,
                        int err, const sigset_t &signal_mask, const char **errmsg, int *errnum) {
  const pid_t child = host::pex_host_operations.exec_child(flags, program, argv, in, out, err,
                                                           signal_mask, errmsg, errnum);
  raise(SIGUSR1);
  return child;
}

TEST(ProcessSet, ASignalWhileAChildStartsReachesThatChild) {
  host::pex_operations signalling = host::pex_host_operations;
  signalling.exec_child = start_then_signal;
  struct sigaction action = {}, previous;
  action.sa_handler = kill_the_children;
  sigaction(SIGUSR1, &action, &previous);
  host::process_set set(pipes, "kiln", nullptr, &signalling);
  run_stage(set, host::PEX_RUN_LAST, {"/bin/sleep", "5"});
  int status = -1;
  ASSERT_TRUE(host::pex_get_status(set, 1, &status));
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(status, SIGKILL);
}

TEST(ProcessSet, FreeingWaitsForChildrenNotWaitedFor) {
  pid_t child;
  {
    auto set = host::pex_init(pipes, "kiln", nullptr);
    run_stage(*set, host::PEX_RUN_LAST, {"/bin/sh", "-c", "sleep 0.2"});
    child = set->child_handles.at(0);
  }
  // Nothing is left to reap: the set waited for its child.
  errno = 0;
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// A driver started with a standard descriptor closed gets that number for
// its first pipe end; the layer must still connect the stages.
TEST(ProcessSetDeathTest, PipelinesRunWithAStandardDescriptorClosed) {
  for (const int closed : {0, 2}) {
    SCOPED_TRACE(closed);
    ScratchDir scratch;
    const std::string output = scratch.file("out");
    EXPECT_EXIT(
        {
          close(closed);
          run_guarded_pipeline({{"/bin/echo", "through"}, {"/bin/cat"}, {"/bin/cat", "-"}}, output);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(output);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "through");
  }
}

TEST(ProcessSetDeathTest, ClosedStandardDescriptorsAreOpenedOnTheNullDevice) {
  EXPECT_EXIT(
      {
        close(0);
        close(2);
        host::pex_open_standard_descriptors();
        char target[64] = {};
        for (int fd : {0, 1, 2}) {
          if (fcntl(fd, F_GETFD) < 0)
            _exit(10 + fd);
        }
        if (readlink("/proc/self/fd/0", target, sizeof target - 1) < 0 ||
            std::string(target) != "/dev/null")
          _exit(20);
        if ((fcntl(0, F_GETFL) & O_ACCMODE) != O_RDONLY ||
            (fcntl(2, F_GETFL) & O_ACCMODE) != O_WRONLY)
          _exit(21);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A child that writes a file on its way out, half a second after the
// signal: ending the children waits for it, so the file is there at once.
TEST(ProcessSet, EndingChildrenWaitsForThemToEnd) {
  ScratchDir scratch;
  const std::string late = scratch.file("late");
  const std::string script =
      "trap 'kill $!; sleep 0.5; echo late >" + late + "; exit 1' TERM; sleep 30 & wait";
  auto set = host::pex_init(pipes, "kiln", nullptr);
  run_stage(*set, host::PEX_RUN_LAST, {"/bin/sh", "-c", script.c_str()});
  // Time for the shell to set its trap before the signal comes.
  usleep(300000);
  host::pex_end_children(SIGTERM);
  std::ifstream in(late);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "late");
  // The child is reaped: the set's own wait finds nothing left.
  errno = 0;
  EXPECT_EQ(waitpid(set->child_handles[0], nullptr, WNOHANG), -1);
}

TEST(ProcessSet, EndingChildrenKillsThoseThatOutlastTheGrace) {
  auto set = host::pex_init(pipes, "kiln", nullptr);
  run_stage(*set, host::PEX_RUN_LAST, {"/bin/sh", "-c", "trap '' TERM; while :; do sleep 1; done"});
  usleep(200000);
  const pid_t child = set->child_handles[0];
  const auto start = std::chrono::steady_clock::now();
  host::pex_end_children(SIGTERM);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(host::pex_end_grace_milliseconds));
  EXPECT_LT(took, std::chrono::milliseconds(3 * host::pex_end_grace_milliseconds));
  EXPECT_NE(kill(child, 0), 0) << "the child still runs";
}

TEST(ArgumentLimits, OneLongArgumentOrTooManyBytesDoNotFit) {
  const std::string small(1000, 'a');
  EXPECT_TRUE(host::pex_arguments_fit(Argv{"/bin/true", small.c_str(), nullptr}.data()));
  // One string has a limit of its own: 128 KiB with its NUL.
  const std::string one_long(131072, 'a');
  const std::string just_fits(131071, 'a');
  EXPECT_FALSE(host::pex_arguments_fit(Argv{"/bin/true", one_long.c_str(), nullptr}.data()));
  EXPECT_TRUE(host::pex_arguments_fit(Argv{"/bin/true", just_fits.c_str(), nullptr}.data()));
  // Together they have one too: never more than 6 MiB.
  Argv many{"/bin/true"};
  for (int i = 0; i < 60; ++i)
    many.push_back(just_fits.c_str());
  many.push_back(nullptr);
  EXPECT_FALSE(host::pex_arguments_fit(many.data()));
}

TEST(ArgumentLimits, AVectorThatFitsStarts) {
  // Just under what the check allows starts, so the check is not too strict
  // by much: 1 MiB in 128 KiB strings.
  const std::string chunk(131071, 'a');
  Argv argv{"/bin/true"};
  for (int i = 0; i < 8; ++i)
    argv.push_back(chunk.c_str());
  argv.push_back(nullptr);
  ASSERT_TRUE(host::pex_arguments_fit(argv.data()));
  EXPECT_EQ(status_of(argv), 0);
}

TEST(ProcessSet, MissingScriptInterpreterIsNamed) {
  ScratchDir scratch;
  const std::string script = scratch.write("script", "#!/nonexistent/shell -e\nexit 0\n");
  chmod(script.c_str(), 0755);
  const StartFailure failure = start_failure(script.c_str(), 0);
  EXPECT_EQ(failure.message, script + ": #! interpreter /nonexistent/shell");
  EXPECT_EQ(failure.err, ENOENT);
}

}  // namespace
