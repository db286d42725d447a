// What the benchmarks share: running a whole program as a child, its output
// thrown away, and timing it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.max_rss_kib = usage.ru_maxrss;
  std::filesystem::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

// The median time of `runs` runs.
inline double median_seconds(int runs, const std::vector<std::string> &args,
                             const std::filesystem::path &dir = {}) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i)
    times.push_back(run(args, dir).seconds);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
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
