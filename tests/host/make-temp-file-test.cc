#include "host/make-temp-file.h"
#include "host/xmalloc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "tests/host/scratch-dir.h"

namespace {

constexpr std::string_view letters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Checks that `name` is `dir` + `prefix` + six generator letters + `suffix`.
::testing::AssertionResult has_temp_shape(const std::string &name, const std::string &dir,
                                          std::string_view prefix, std::string_view suffix) {
  const std::size_t head = dir.size() + prefix.size();
  if (name.size() != head + 6 + suffix.size() || name.compare(0, dir.size(), dir) != 0 ||
      name.compare(dir.size(), prefix.size(), prefix) != 0 ||
      name.compare(head + 6, suffix.size(), suffix) != 0)
    return ::testing::AssertionFailure()
           << name << " is not " << dir << prefix << "XXXXXX" << suffix;
  for (char c : name.substr(head, 6))
    if (letters.find(c) == std::string_view::npos)
      return ::testing::AssertionFailure() << name << " has '" << c << "' in its unique part";
  return ::testing::AssertionSuccess();
}

// Checks that `path` is an empty regular file that only its owner may read
// and write.
::testing::AssertionResult is_fresh_private_file(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return ::testing::AssertionFailure() << path << ": " << std::strerror(errno);
  if (!S_ISREG(st.st_mode) || st.st_size != 0 || (st.st_mode & 07777) != 0600)
    return ::testing::AssertionFailure() << path << " has mode 0" << std::oct << st.st_mode
                                         << std::dec << " and size " << st.st_size;
  return ::testing::AssertionSuccess();
}

struct ProbeRun {
  int status;
  std::vector<std::string> lines;
};

// Runs tmpdir-probe in a fresh process whose environment holds only
// TMPDIR=`tmpdir` (or nothing when it is null), with `suffix` as its
// argument when given.
ProbeRun run_probe(const char *tmpdir, const char *suffix = nullptr) {
  std::string tmpdir_setting = std::string("TMPDIR=") + (tmpdir ? tmpdir : "");
  std::vector<char *> env;
  if (tmpdir)
    env.push_back(tmpdir_setting.data());
  env.push_back(nullptr);
  std::string program = KILN_TMPDIR_PROBE;
  std::string suffix_arg = suffix ? suffix : "";
  std::vector<char *> argv{program.data()};
  if (suffix)
    argv.push_back(suffix_arg.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0)
    return {-1, {}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, n);
  close(out[0]);
  int status = -1;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid)
    return {-1, {}};

  ProbeRun run{status, {}};
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1)
    run.lines.push_back(text.substr(start, end - start));
  return run;
}

// What the probe reports as the temporary directory for the given TMPDIR.
std::string probe_tmpdir(const char *tmpdir) {
  const ProbeRun run = run_probe(tmpdir);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;
  return run.lines.empty() ? "" : run.lines.front();
}

class ChooseTmpdir : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/tmp", W_OK | X_OK) != 0)
      GTEST_SKIP() << "the fallback cases need a writable /tmp";
  }
  ScratchDir scratch;
};

TEST_F(ChooseTmpdir, UsesWritableTmpdirWithOneTrailingSlash) {
  EXPECT_EQ(probe_tmpdir(scratch.path().c_str()), scratch.path() + "/");
  EXPECT_EQ(probe_tmpdir((scratch.path() + "/").c_str()), scratch.path() + "/");
}

TEST_F(ChooseTmpdir, FallsBackToTmpWhenTmpdirIsUnusable) {
  const std::string regular_file = scratch.write("plain", "");
  const std::string missing = scratch.file("missing");
  for (const char *tmpdir :
       {static_cast<const char *>(nullptr), "", missing.c_str(), regular_file.c_str()}) {
    SCOPED_TRACE(tmpdir ? std::string("TMPDIR=") + tmpdir : "TMPDIR unset");
    EXPECT_EQ(probe_tmpdir(tmpdir), "/tmp/");
  }
}

// As root, permission bits do not make a directory unwritable.
TEST_F(ChooseTmpdir, FallsBackToTmpWhenTmpdirIsReadOnly) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root may write into any directory";
  const std::string read_only = scratch.file("read-only");
  ASSERT_EQ(mkdir(read_only.c_str(), 0500), 0);
  EXPECT_EQ(probe_tmpdir(read_only.c_str()), "/tmp/");
}

TEST(ChooseTmpdirMemo, KeepsTheFirstAnswer) {
  const char *first = host::choose_tmpdir();
  const char *saved = std::getenv("TMPDIR");
  const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TMPDIR", "/", 1);
  const char *second = host::choose_tmpdir();
  if (old)
    setenv("TMPDIR", old->c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first[std::strlen(first) - 1], '/');
}

TEST(MakeTempFile, CreatesAnEmptyPrivateFileNamedAfterTheSuffix) {
  const std::string dir = host::choose_tmpdir();
  for (const char *suffix : {".s", ".o", "", static_cast<const char *>(nullptr), ".ld.tmp"}) {
    SCOPED_TRACE(suffix ? suffix : "(null)");
    const std::string name = host::make_temp_file(suffix);
    EXPECT_TRUE(has_temp_shape(name, dir, "cc", suffix ? suffix : ""));
    EXPECT_TRUE(is_fresh_private_file(name));
    unlink(name.c_str());
  }
}

TEST(MakeTempFile, NamesAreUniqueWhileTheFilesExist) {
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i)
    names.insert(host::make_temp_file(".s"));
  EXPECT_EQ(names.size(), 50u);
  for (const std::string &name : names)
    EXPECT_EQ(unlink(name.c_str()), 0) << name;
}

TEST(MakeTempFile, CreatesTheFileInTheChosenDirectory) {
  ScratchDir scratch;
  const ProbeRun run = run_probe(scratch.path().c_str(), ".d");
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_TRUE(has_temp_shape(run.lines[1], scratch.path() + "/", "cc", ".d"));
  EXPECT_TRUE(is_fresh_private_file(run.lines[1]));
  EXPECT_EQ(scratch.entries().size(), 1u);
}

void report_clean_up() { std::fputs("clean-up ran\n", stderr); }

// The chosen directory accepts files, but not this name: its last component
// is longer than any file system allows. Unlike permission bits (which do not
// stop root) or a full disk, this fails the same way for every user, and it
// passes through the same path as any other creation failure.
TEST(MakeTempFileDeathTest, FailureReportsTheDirectoryAndRunsTheCleanUp) {
  const std::string dir = host::choose_tmpdir();
  const std::string too_long(300, 'x');
  const std::string expected = "Cannot create temporary file in " + dir +
                               ": File name too long\ncompilation terminated.\nclean-up ran\n";
  EXPECT_EXIT(
      {
        std::atexit(report_clean_up);
        host::make_temp_file(too_long.c_str());
      },
      ::testing::ExitedWithCode(1), ::testing::Eq(expected));
}

// The descriptors that use_every_descriptor opened.
int first_used_descriptor = -1, last_used_descriptor = -1;

// Frees them again at exit, for the sanitizers' own checks then.
void release_descriptors() {
  for (int fd = first_used_descriptor; fd >= 0 && fd <= last_used_descriptor; ++fd)
    close(fd);
}

// Leaves no descriptor free: every number below the limit is in use.
void use_every_descriptor() {
  int fd;
  while ((fd = open("/dev/null", O_RDONLY)) >= 0 && fd < 64) {
    if (first_used_descriptor < 0)
      first_used_descriptor = fd;
    last_used_descriptor = fd;
  }
  last_used_descriptor = fd;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = rlim_t(fd);
  if (fd < 0 || setrlimit(RLIMIT_NOFILE, &limit) != 0 || std::atexit(release_descriptors) != 0)
    std::abort();
}

// Out of descriptors, the directory is fine: the report says so, with the
// program's name in front once it is set.
TEST(MakeTempFileDeathTest, FailureNamesTheProgramAndTheRealCause) {
  const std::string dir = host::choose_tmpdir();
  const std::string expected = "kiln: error: Cannot create temporary file in " + dir +
                               ": Too many open files\ncompilation terminated.\n";
  EXPECT_EXIT(
      {
        host::xmalloc_set_program_name("kiln");
        use_every_descriptor();
        host::make_temp_file(".s");
      },
      ::testing::ExitedWithCode(1), ::testing::Eq(expected));
}

TEST(Mkstemps, CreatesTheFileBetweenPrefixAndSuffix) {
  ScratchDir scratch;
  std::string templ = scratch.file("preXXXXXXpost");
  const int fd = host::mkstemps(templ.data(), 4);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
  close(fd);
  EXPECT_TRUE(has_temp_shape(templ, scratch.path() + "/", "pre", "post"));
  EXPECT_TRUE(is_fresh_private_file(templ));
}

// Runs in the scratch directory, so that the bare templates name files there.
TEST(Mkstemps, RejectsBadTemplatesWithoutTouchingTheFileSystem) {
  struct Case {
    const char *templ;
    int suffix_len;
  };
  const Case cases[] = {
      {"ccXXXXX", 0},     // five X
      {"ccXXXXXX.s", 0},  // the suffix is not declared
      {"ccXXXXXX.s", 1},  // the suffix is longer than declared
      {"ccXXXXXXs", 2},   // the suffix is shorter than declared
      {"ccXXXXXX", -1},   // negative suffix length
      {"XXXXXX", 1},      // too short for the suffix
      {"", 0},
  };
  ScratchDir scratch;
  const std::string old_cwd = std::filesystem::current_path();
  ASSERT_EQ(chdir(scratch.path().c_str()), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.templ) + " with suffix length " + std::to_string(c.suffix_len));
    std::string templ = c.templ;
    EXPECT_EQ(host::mkstemps(templ.data(), c.suffix_len), -1);
    EXPECT_EQ(templ, c.templ);
  }
  ASSERT_EQ(chdir(old_cwd.c_str()), 0);
  EXPECT_TRUE(scratch.entries().empty());
}

TEST(Mkstemps, FailureClearsTheTemplateAndKeepsErrno) {
  ScratchDir scratch;
  std::string templ = scratch.file("missing/ccXXXXXX.s");
  errno = 0;
  EXPECT_EQ(host::mkstemps(templ.data(), 2), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(templ[0], '\0');
}

}  // namespace
