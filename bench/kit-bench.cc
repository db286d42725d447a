// kit-bench: what the driver costs in a real build. The example program
// (two D sources and a C source) is compiled and linked for the Wii-class
// board through the demo kit, and the same work is done side by side, in
// the same rounds:
//   1. kiln -mrvl -O2 -o hello.elf main.d sieve.d board.c;
//   2. the commands that kiln runs (as its -### echo gives them: the kit's
//      compd and compc, as, ld), started by kit-bench itself with the same
//      arguments, one after the other;
//   3. the same with the compilers that compd and compc wrap (ldc2, clang)
//      started directly, as the wrappers record them in KILN_KIT_TRACE.
// 1 - 2 is the driver's share, 2 - 3 the wrappers'. The shares are the
// medians of the differences within each round, in elapsed time and in
// processor time (user and system, of the run and all its children), which
// the load of other programs on the machine disturbs less.
//
// Usage: kit-bench KIT-DIR EXAMPLE-DIR [ROUNDS]
//   KIT-DIR      a kit made by kit/make-kit (e.g. build/tests/e2e/kit)
//   EXAMPLE-DIR  examples/hello
//   ROUNDS       how many times each runs (default 21); the medians count

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit-commands.h"

namespace {

namespace fs = std::filesystem;
using bench::command_list;
using bench::fail;
using bench::median;
using bench::median_difference;
using bench::timings;

const std::vector<std::string> sources = {"main.d", "sieve.d", "board.c"};

// The commands with every run of compd or compc replaced by the compiler
// command that the wrapper ran, which running them once with
// KILN_KIT_TRACE records in order.
command_list wrapped_commands(const command_list &commands, const fs::path &work) {
  fs::path trace = work / "trace.txt";
  setenv("KILN_KIT_TRACE", trace.c_str(), 1);
  bench::run_all(commands, work);
  unsetenv("KILN_KIT_TRACE");
  std::vector<std::string> traced = bench::lines_of(trace);
  command_list result;
  size_t next = 0;
  for (const std::vector<std::string> &command : commands) {
    bool wrapper = command[0].ends_with("/compd") || command[0].ends_with("/compc");
    if (wrapper && next == traced.size())
      fail("the wrappers recorded fewer commands than they ran");
    result.push_back(wrapper ? bench::split_command(traced[next++]) : command);
  }
  return result;
}

void report(const char *what, const timings &times) {
  std::printf("  %-56s %7.1f ms %7.1f ms\n", what, median(times.elapsed) * 1e3,
              median(times.processor) * 1e3);
}

void report_share(const char *what, const timings &with, const timings &without,
                  const timings &whole) {
  double elapsed = median_difference(with.elapsed, without.elapsed);
  double processor = median_difference(with.processor, without.processor);
  std::printf("  %-56s %7.1f ms %7.1f ms  (%.1f%%, %.1f%% of the build)\n", what, elapsed * 1e3,
              processor * 1e3, 100.0 * elapsed / median(whole.elapsed),
              100.0 * processor / median(whole.processor));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: kit-bench KIT-DIR EXAMPLE-DIR [ROUNDS]\n");
    return 2;
  }
  fs::path kit = fs::absolute(argv[1]);
  fs::path example = fs::absolute(argv[2]);
  int rounds = argc == 4 ? std::atoi(argv[3]) : 21;
  if (rounds < 1)
    fail("ROUNDS must be at least 1");
  std::string kiln = (kit / "bin/kiln").string();
  if (!fs::is_regular_file(kiln))
    fail("no kit at " + kit.string() + "; make it with kit/make-kit");

  char pattern[] = "/tmp/kit-bench-XXXXXX";
  fs::path base = mkdtemp(pattern);
  fs::path work = base / "work";
  fs::create_directories(work);
  fs::create_directories(base / "tmp");
  setenv("TMPDIR", (base / "tmp").c_str(), 1);
  for (const std::string &source : sources)
    fs::copy_file(example / source, work / source);

  std::vector<std::string> build = {kiln, "-mrvl", "-O2", "-o", "hello.elf"};
  build.insert(build.end(), sources.begin(), sources.end());
  bench::run_checked(build, work, base / "kiln-errors.txt");

  command_list commands = bench::echoed_commands(build, work);
  command_list compilers = wrapped_commands(commands, work);

  timings with_kiln, direct, with_compilers;
  for (int round = 0; round < rounds; ++round) {
    with_kiln.add({build}, work);
    direct.add(commands, work);
    with_compilers.add(compilers, work);
  }

  std::printf("kit-bench: kiln -mrvl -O2 -o hello.elf main.d sieve.d board.c (%zu commands),\n"
              "medians of %d rounds%*s elapsed processor\n",
              commands.size(), rounds, 33, "");
  report("kiln, the whole build", with_kiln);
  report("the same commands, started directly", direct);
  report("the same, with ldc2 and clang instead of compd and compc", with_compilers);
  report_share("the driver's share (kiln - direct)", with_kiln, direct, with_kiln);
  report_share("the wrappers' share (direct - ldc2 and clang)", direct, with_compilers,
               with_kiln);
  fs::remove_all(base);
  return 0;
}
