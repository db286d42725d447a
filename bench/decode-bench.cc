// decode-bench: how the time to decode and record a command line grows with
// its length. It runs the driver (a whole process each time) on command lines
// of 1,000, 10,000 and 100,000 options, a mix of driver, common, target and
// unknown options that includes cancelling pairs, and prints the best time
// per option of a few runs for each size.
//
// Usage: decode-bench PATH-TO-KILN

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

extern char **environ;

namespace {

// Options are taken from this pool in turn; a few of each kind, with ring
// members ("-fPIC" and "-fno-pic", "-m32" and "-m64") that pruning cancels.
const char *const option_pool[] = {
    "-c", "-pipe", "-L/opt/lib", "-lm", "-Wa,-a,-b", "-save-temps",             // driver
    "-O2", "-fPIC", "-fno-pic", "-Wall", "-Wno-unused", "-g", "-fmax-errors=5",  // common
    "-mcpu=750", "-mhard-float", "-m32", "-m64", "-mno-altivec",                 // target
    "-fbogus-flag", "-Wno-nothing-at-all", "--frobnicate", "-mimaginary",        // unknown
};

std::vector<std::string> command_line(const std::string &kiln, size_t n) {
  std::vector<std::string> args{kiln};
  for (size_t i = 0; i < n; ++i)
    args.emplace_back(option_pool[i % std::size(option_pool)]);
  return args;
}

// Seconds taken by one run of the driver, its output thrown away.
double run_once(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status;
  waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: decode-bench PATH-TO-KILN\n");
    return 2;
  }
  // The argument space of a new program is a quarter of the stack limit;
  // 100,000 options need more than the usual 8 MiB gives.
  rlimit stack{RLIM_INFINITY, RLIM_INFINITY};
  getrlimit(RLIMIT_STACK, &stack);
  stack.rlim_cur = stack.rlim_max == RLIM_INFINITY ? 256u << 20 : stack.rlim_max;
  setrlimit(RLIMIT_STACK, &stack);

  double per_option_10k = 0;
  for (size_t n : {1000, 10000, 100000}) {
    std::vector<std::string> args = command_line(argv[1], n);
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
      best = std::min(best, run_once(args));
    double per_option = best / double(n);
    std::printf("%7zu options: %8.2f ms in all, %7.1f ns per option", n, best * 1e3,
                per_option * 1e9);
    if (n == 100000)
      std::printf(" (%.1f times the time of 10,000)", best / (per_option_10k * 10000));
    std::printf("\n");
    if (n == 10000)
      per_option_10k = per_option;
  }
  return 0;
}
