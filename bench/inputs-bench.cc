// inputs-bench: the cost of a whole driver run under -### as the number of
// input files grows. Every input gets its own compile and assemble commands
// and two temporary names; the link takes them all. It runs 1,000, 10,000
// and 100,000 D and C inputs, half of each, and shows that the time grows
// linearly: 100,000 inputs must take less than twelve times 10,000.
// Then -save-temps with 1,000 and 10,000 inputs of one base name (DIR/x.c),
// each of which gets kept names of its own (x-2.i, x-3.i, ...): 10,000 must
// take less than twelve times 1,000.
// It installs the driver into a temporary tree of its own, with its own
// TMPDIR, first.
//
// Usage: inputs-bench PATH-TO-KILN

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench-support.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t most_inputs = 100000;

std::string input_name(size_t i) { return "in" + std::to_string(i) + (i % 2 ? ".c" : ".d"); }

constexpr size_t most_same_name_inputs = 10000;

std::string same_name_input(size_t i) { return "same/" + std::to_string(i) + "/x.c"; }

void make_inputs(const fs::path &work) {
  for (size_t i = 0; i < most_inputs; ++i)
    bench::write_file(work / input_name(i), "");
  for (size_t i = 0; i < most_same_name_inputs; ++i) {
    fs::create_directories((work / same_name_input(i)).parent_path());
    bench::write_file(work / same_name_input(i), "");
  }
}

// Times the run of `args` (median of `rounds`) after checking that it
// succeeds; prints the time for `n` inputs and returns it.
double time_inputs(const std::vector<std::string> &args, const fs::path &work, size_t n,
                   int rounds) {
  bench::run_result check = bench::run(args, work);
  if (!bench::succeeded(check))
    bench::fail("the driver failed on " + std::to_string(n) + " inputs");
  double t = bench::median_seconds(rounds, args, work);
  std::printf("%7zu inputs: %9.2f ms, %7.1f us per input, peak memory %ld KiB", n, t * 1e3,
              t / double(n) * 1e6, check.max_rss_kib);
  return t;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: inputs-bench PATH-TO-KILN\n");
    return 2;
  }
  bench::raise_stack_limit();

  // A private installation: the driver, the linker plugin the link step
  // looks for, the inputs, and the directory for temporary files.
  fs::path tree = bench::make_temp_dir("kiln-inputs-bench");
  std::string kiln = bench::install_driver(tree, argv[1]);
  bench::use_own_tmpdir(tree);
  fs::path work = tree / "work";
  make_inputs(work);

  double time_10k = 0;
  for (size_t n : {size_t(1000), size_t(10000), most_inputs}) {
    std::vector<std::string> args{kiln, "-###"};
    for (size_t i = 0; i < n; ++i)
      args.push_back(input_name(i));
    double t = time_inputs(args, work, n, n == most_inputs ? 3 : 5);
    if (n == most_inputs)
      std::printf(" (%.1f times the time of 10,000)", t / time_10k);
    std::printf("\n");
    if (n == 10000)
      time_10k = t;
  }
  std::printf("-save-temps, inputs of one base name:\n");
  double time_1k = 0;
  for (size_t n : {size_t(1000), most_same_name_inputs}) {
    std::vector<std::string> args{kiln, "-###", "-save-temps", "-o", "app"};
    for (size_t i = 0; i < n; ++i)
      args.push_back(same_name_input(i));
    double t = time_inputs(args, work, n, 3);
    if (n == most_same_name_inputs)
      std::printf(" (%.1f times the time of 1,000)", t / time_1k);
    std::printf("\n");
    time_1k = t;
  }
  fs::remove_all(tree);
  return 0;
}
