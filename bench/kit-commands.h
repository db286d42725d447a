// What the benchmarks of real builds through the demo kit share: their
// command line (KIT-DIR EXAMPLE-DIR [ROUNDS]) and a work directory with the
// example's sources, the commands of a build as kiln's -### echo gives them,
// and the elapsed and processor times of rounds of commands with their
// medians, printed in columns.
#pragma once

#include <errno.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench-support.h"
#include "host/argv.h"

namespace bench {

using command_list = std::vector<std::vector<std::string>>;

// The commands of one build, as kiln's -### echo gives them.
inline command_list echoed_commands(const std::vector<std::string> &build,
                                    const std::filesystem::path &work) {
  command_list commands;
  for (const std::string &line : echoed_lines(build, work))
    commands.push_back(host::buildargv(line));
  return commands;
}

// Runs the commands one after the other; each must succeed.
inline void run_all(const command_list &commands, const std::filesystem::path &work) {
  for (const std::vector<std::string> &command : commands)
    run_checked(command, work);
}

// The processor time of all the children that have ended so far.
inline double children_processor_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval &time) { return time.tv_sec + time.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Elapsed and processor time of the rounds of one way to build.
struct timings {
  std::vector<double> elapsed, processor;

  void add(const command_list &commands, const std::filesystem::path &work) {
    double before = children_processor_seconds();
    auto start = std::chrono::steady_clock::now();
    run_all(commands, work);
    elapsed.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    processor.push_back(children_processor_seconds() - before);
  }
};

// The median of the differences a[i] - b[i].
inline double median_difference(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> differences;
  for (size_t i = 0; i < a.size(); ++i)
    differences.push_back(a[i] - b[i]);
  return median(differences);
}

// The example program's sources, in examples/hello.
inline const std::vector<std::string> example_sources = {"main.d", "sieve.d", "board.c"};

// What a kit benchmark is given: KIT-DIR EXAMPLE-DIR [ROUNDS].
struct kit_arguments {
  std::filesystem::path kit, example;
  int rounds;
  std::string kiln;  // the kit's driver
};

// Reads the command line, ending the benchmark with its usage (status 2)
// when it is wrong, or with a message when the kit is missing.
inline kit_arguments read_kit_arguments(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s KIT-DIR EXAMPLE-DIR [ROUNDS]\n", program_invocation_short_name);
    std::exit(2);
  }
  kit_arguments arguments;
  arguments.kit = std::filesystem::absolute(argv[1]);
  arguments.example = std::filesystem::absolute(argv[2]);
  arguments.rounds = argc == 4 ? std::atoi(argv[3]) : 21;
  if (arguments.rounds < 1)
    fail("ROUNDS must be at least 1");
  arguments.kiln = (arguments.kit / "bin/kiln").string();
  if (!std::filesystem::is_regular_file(arguments.kiln))
    fail("no kit at " + arguments.kit.string() + "; make it with kit/make-kit");
  return arguments;
}

// The benchmark's own directory, with the driver's temporary files in its
// tmp/ and a copy of the example's sources in its work/.
inline std::filesystem::path example_tree(const kit_arguments &arguments) {
  std::filesystem::path base = make_temp_dir(program_invocation_short_name);
  std::filesystem::create_directories(base / "work");
  use_own_tmpdir(base);
  for (const std::string &source : example_sources)
    std::filesystem::copy_file(arguments.example / source, base / "work" / source);
  return base;
}

// A line of the report: what ran, in a column `width` wide, and its median
// elapsed and processor times.
inline void print_timings(int width, const char *what, const timings &times) {
  std::printf("  %-*s %7.1f ms %7.1f ms\n", width, what, median(times.elapsed) * 1e3,
              median(times.processor) * 1e3);
}

// A line of the report: the share of what `with` runs beyond `without`, as
// the medians of the differences within each round, and as parts of
// `whole`, which the line calls `whole_name`.
inline void print_share(int width, const char *what, const timings &with, const timings &without,
                        const timings &whole, const char *whole_name) {
  double elapsed = median_difference(with.elapsed, without.elapsed);
  double processor = median_difference(with.processor, without.processor);
  std::printf("  %-*s %7.1f ms %7.1f ms  (%.1f%%, %.1f%% of %s)\n", width, what, elapsed * 1e3,
              processor * 1e3, 100.0 * elapsed / median(whole.elapsed),
              100.0 * processor / median(whole.processor), whole_name);
}

}  // namespace bench
