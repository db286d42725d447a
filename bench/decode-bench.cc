// decode-bench: how the time to decode and record a command line grows with
// its length. It runs the driver (a whole process each time) on command lines
// of 1,000, 10,000 and 100,000 options, a mix of driver, common, target and
// unknown options that includes cancelling pairs, and prints the best time
// per option of a few runs for each size.
//
// Usage: decode-bench PATH-TO-KILN

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench-support.h"

namespace {

// Options are taken from this pool in turn: the known ones, then a few
// more of the driver's and some that nothing knows.
const std::vector<std::string> option_pool = [] {
  std::vector<std::string> pool = bench::known_options;
  pool.insert(pool.end(), {"-c", "-save-temps", "-fbogus-flag", "-Wno-nothing-at-all",
                           "--frobnicate", "-mimaginary"});
  return pool;
}();

std::vector<std::string> command_line(const std::string &kiln, size_t n) {
  std::vector<std::string> args{kiln};
  for (size_t i = 0; i < n; ++i)
    args.push_back(option_pool[i % option_pool.size()]);
  return args;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: decode-bench PATH-TO-KILN\n");
    return 2;
  }
  bench::raise_stack_limit();

  double per_option_10k = 0;
  for (size_t n : {1000, 10000, 100000}) {
    std::vector<std::string> args = command_line(argv[1], n);
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
      best = std::min(best, bench::run(args).seconds);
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
