// helps-bench: what suggestions and colour cost. Side by side in one run:
//  - the example "-### -mrvl -O2 -o app.elf main.d" with this driver and
//    with a driver built before suggestions existed, runs of the two taking
//    turns, as the median of many runs: a command line without a mistake
//    must not pay for suggestions;
//  - the same two drivers on the example with one mistyped option;
//  - in the process, the time of one suggestion for a mistyped option
//    (every offered spelling is weighed, whether one is near or not), of an
//    unknown enumerated value, and of listing every completion.
//
// Usage: helps-bench PATH-TO-KILN PATH-TO-EARLIER-KILN

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench-support.h"
#include "options/opts-suggest.h"

namespace {

namespace fs = std::filesystem;

// The languages that the built-in compiler table has a compiler proper for.
constexpr unsigned compiler_languages = 0x008 | 0x010 | 0x020 | 0x200 | 0x400;

// A private installation of `kiln` under `name` in `root`: the driver, the
// linker plugin the link step looks for, and a D source.
fs::path make_tree(const fs::path &root, const std::string &name, const char *kiln) {
  fs::path tree = root / name;
  bench::install_driver(tree, kiln);
  return tree;
}

template <typename F>
double microseconds_per_call(int calls, F call) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i)
    call();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         calls;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: helps-bench PATH-TO-KILN PATH-TO-EARLIER-KILN\n");
    return 2;
  }
  fs::path root = bench::make_temp_dir("kiln-helps-bench");
  fs::path now = make_tree(root, "now", argv[1]);
  fs::path before = make_tree(root, "before", argv[2]);
  std::vector<std::string> example = {"-###", "-mrvl", "-O2", "-o", "app.elf", "main.d"};
  auto command = [&](const fs::path &tree, std::vector<std::string> args) {
    args.insert(args.begin(), (tree / "bin/kiln").string());
    return bench::invocation{args, tree / "work"};
  };

  // The median times of the two drivers on the same arguments, their runs
  // taking turns.
  const int runs = 301;
  auto side_by_side = [&](const std::vector<std::string> &args) {
    std::vector<double> t =
        bench::medians_taking_turns(runs, {command(now, args), command(before, args)});
    return std::pair{t[0], t[1]};
  };
  auto [t_now, t_before] = side_by_side(example);
  std::printf("kiln -### -mrvl -O2 -o app.elf main.d (median of %d runs each):\n", runs);
  std::printf("  this driver:    %8.3f ms\n  earlier driver: %8.3f ms\n", t_now * 1e3,
              t_before * 1e3);
  std::printf("  difference:     %+7.2f%%\n", (t_now / t_before - 1) * 100);

  std::vector<std::string> mistyped = example;
  mistyped.insert(mistyped.begin() + 1, "-fno-omit-frame-ponter");
  auto [m_now, m_before] = side_by_side(mistyped);
  std::printf("the same with -fno-omit-frame-ponter (an error, with a suggestion now):\n");
  std::printf("  this driver:    %8.3f ms\n  earlier driver: %8.3f ms\n", m_now * 1e3,
              m_before * 1e3);
  std::printf("  difference:     %+7.3f ms\n", (m_now - m_before) * 1e3);

  std::printf("in the process (mean of many calls):\n");
  for (const char *typed :
       {"-fno-omit-frame-ponter", "-Wal", "-fsomething-random-entirely", "-mcpu=7500"}) {
    std::string found;
    double us =
        microseconds_per_call(200, [&] { found = suggest_option(typed, compiler_languages); });
    std::printf("  suggest_option(%s): %8.1f us -> %s\n", typed, us,
                found.empty() ? "(none)" : found.c_str());
  }
  const cl_enum_descriptor &cpus = cl_enums[cl_options[OPT_mcpu_eq].enum_index];
  double enum_us =
      microseconds_per_call(2000, [&] { suggest_enum_argument(cpus, "7500", CLASS_DRIVER); });
  std::printf("  suggest_enum_argument(-mcpu=, 7500): %8.1f us\n", enum_us);
  double all_us = microseconds_per_call(50, [] {
    complete_option("", compiler_languages, [](unsigned) { return std::vector<std::string>{}; });
  });
  std::printf("  complete_option(every spelling): %8.1f us\n", all_us);
  fs::remove_all(root);
  return 0;
}
