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
using bench::timings;

// The width of the report's first column.
constexpr int what_width = 56;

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
    result.push_back(wrapper ? host::buildargv(traced[next++]) : command);
  }
  return result;
}

}  // namespace

int main(int argc, char **argv) {
  bench::kit_arguments arguments = bench::read_kit_arguments(argc, argv);
  fs::path base = bench::example_tree(arguments);
  fs::path work = base / "work";

  std::vector<std::string> build = {arguments.kiln, "-mrvl", "-O2", "-o", "hello.elf"};
  build.insert(build.end(), bench::example_sources.begin(), bench::example_sources.end());
  bench::run_checked(build, work, base / "kiln-errors.txt");

  command_list commands = bench::echoed_commands(build, work);
  command_list compilers = wrapped_commands(commands, work);

  timings with_kiln, direct, with_compilers;
  for (int round = 0; round < arguments.rounds; ++round) {
    with_kiln.add({build}, work);
    direct.add(commands, work);
    with_compilers.add(compilers, work);
  }

  std::printf(
      "kit-bench: kiln -mrvl -O2 -o hello.elf main.d sieve.d board.c (%zu commands),\n"
      "medians of %d rounds%*s elapsed processor\n",
      commands.size(), arguments.rounds, 33, "");
  bench::print_timings(what_width, "kiln, the whole build", with_kiln);
  bench::print_timings(what_width, "the same commands, started directly", direct);
  bench::print_timings(what_width, "the same, with ldc2 and clang instead of compd and compc",
                       with_compilers);
  bench::print_share(what_width, "the driver's share (kiln - direct)", with_kiln, direct, with_kiln,
                     "the build");
  bench::print_share(what_width, "the wrappers' share (direct - ldc2 and clang)", direct,
                     with_compilers, with_kiln, "the build");
  fs::remove_all(base);
  return 0;
}
