// What the benchmarks share: running a whole program as a child, its output
// thrown away, and timing it; the medians of many runs, with several
// commands taking turns; and private installations of a driver in temporary
// directories.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace bench {

struct run_result {
  double seconds;
  int status;        // the wait status
  long max_rss_kib;  // the child's peak memory
};

// Runs `args` in `dir` (the current directory when empty) with standard
// output thrown away and standard error written to `stderr_path`, or thrown
// away when that is empty.
inline run_result run(const std::vector<std::string> &args, const std::filesystem::path &dir = {},
                      const std::filesystem::path &stderr_path = {}) {
  std::vector<char *> argv;
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2,
                                   stderr_path.empty() ? "/dev/null" : stderr_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::filesystem::path old = std::filesystem::current_path();
  if (!dir.empty())
    std::filesystem::current_path(dir);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  run_result result{};
  rusage usage{};
  wait4(pid, &result.status, 0, &usage);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.max_rss_kib = usage.ru_maxrss;
  std::filesystem::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

// Ends the benchmark with a message that starts with its name.
[[noreturn]] inline void fail(const std::string &message) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
  std::exit(1);
}

inline bool succeeded(const run_result &result) {
  return WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0;
}

// Runs `args`, which must succeed; with `stderr_path` its errors are kept.
inline run_result run_checked(const std::vector<std::string> &args,
                              const std::filesystem::path &dir,
                              const std::filesystem::path &stderr_path = {}) {
  run_result result = run(args, dir, stderr_path);
  if (!succeeded(result))
    fail(args[0] + " failed" + (stderr_path.empty() ? "" : "; see " + stderr_path.string()));
  return result;
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median time of `runs` runs.
inline double median_seconds(int runs, const std::vector<std::string> &args,
                             const std::filesystem::path &dir = {}) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i)
    times.push_back(run(args, dir).seconds);
  return median(times);
}

// A command to time and the directory it runs in.
struct invocation {
  std::vector<std::string> args;
  std::filesystem::path dir;
};

// The median times of `runs` runs of each command, the commands taking
// turns so that a change in the machine's load falls on all of them alike.
inline std::vector<double> medians_taking_turns(int runs, const std::vector<invocation> &commands) {
  std::vector<std::vector<double>> times(commands.size());
  for (int i = 0; i < runs; ++i)
    for (size_t c = 0; c < commands.size(); ++c)
      times[c].push_back(run(commands[c].args, commands[c].dir).seconds);
  std::vector<double> medians;
  for (const std::vector<double> &t : times)
    medians.push_back(median(t));
  return medians;
}

// A new directory /tmp/NAME-XXXXXX of the benchmark's own.
inline std::filesystem::path make_temp_dir(const std::string &name) {
  std::string pattern = "/tmp/" + name + "-XXXXXX";
  if (!mkdtemp(pattern.data()))
    fail("cannot make a directory " + pattern);
  return pattern;
}

inline void write_file(const std::filesystem::path &path, const std::string &text) {
  std::ofstream(path) << text;
}

inline std::vector<std::string> lines_of(const std::filesystem::path &file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Options that the driver knows, of every kind, for the benchmarks' long
// command lines to take in turn; among them ring members ("-fPIC" and
// "-fno-pic", "-m32" and "-m64") that pruning cancels.
inline const std::vector<std::string> known_options = {
    // driver
    "-pipe",
    "-L/opt/lib",
    "-lm",
    "-Wa,-a,-b",
    // common
    "-O2",
    "-fPIC",
    "-fno-pic",
    "-Wall",
    "-Wno-unused",
    "-g",
    "-fmax-errors=5",
    // target
    "-mcpu=750",
    "-mhard-float",
    "-m32",
    "-m64",
    "-mno-altivec",
};

// Where an installation keeps its compilers proper and the linker plugin.
inline const std::filesystem::path libexec_dir = "libexec/kiln/powerpc-eabi/4.8.2";

// A private installation of `kiln` in `tree`: the driver as bin/kiln, the
// (empty) linker plugin that the link step looks for, and a work/ directory
// for the runs with the D source main.d that most of them compile. Returns
// the installed driver.
inline std::string install_driver(const std::filesystem::path &tree,
                                  const std::filesystem::path &kiln) {
  std::filesystem::create_directories(tree / "bin");
  std::filesystem::create_directories(tree / libexec_dir);
  std::filesystem::create_directories(tree / "work");
  std::filesystem::copy_file(kiln, tree / "bin/kiln");
  write_file(tree / libexec_dir / "libltoplug.so", "");
  write_file(tree / "work/main.d", "void main() {}\n");
  return (tree / "bin/kiln").string();
}

// The driver's temporary files go to tmp/ in `tree`, away from the
// machine's.
inline void use_own_tmpdir(const std::filesystem::path &tree) {
  std::filesystem::create_directories(tree / "tmp");
  setenv("TMPDIR", (tree / "tmp").c_str(), 1);
}

// The commands of one run of `build`, as kiln's -### echo writes them: the
// lines that start with a blank, without it.
inline std::vector<std::string> echoed_lines(const std::vector<std::string> &build,
                                             const std::filesystem::path &work) {
  std::vector<std::string> echo = build;
  echo.insert(echo.begin() + 1, "-###");
  std::filesystem::path errors = work / "echo.txt";
  run_checked(echo, work, errors);
  std::vector<std::string> commands;
  for (const std::string &line : lines_of(errors))
    if (!line.empty() && line[0] == ' ')
      commands.push_back(line.substr(1));
  return commands;
}

// The argument space of a new program is a quarter of the stack limit; very
// long command lines need more than the usual 8 MiB gives.
inline void raise_stack_limit() {
  rlimit stack{};
  getrlimit(RLIMIT_STACK, &stack);
  stack.rlim_cur = stack.rlim_max == RLIM_INFINITY ? 256u << 20 : stack.rlim_max;
  setrlimit(RLIMIT_STACK, &stack);
}

}  // namespace bench
