// echo-bench: the cost of a whole driver run that evaluates every spec of a
// compile and link but runs nothing (-###). It measures, side by side:
//  - the example "-mrvl -O2 -o app.elf main.d" against starting /bin/true,
//    as the median of many runs;
//  - "-### ... main.d" with 1,000, 10,000 and 100,000 -D and -f options, to
//    show that the time grows linearly with the number of switches.
// It installs the driver into a temporary tree of its own first.
//
// Usage: echo-bench PATH-TO-KILN

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench-support.h"

namespace {

namespace fs = std::filesystem;

// The median time of `runs` runs of the driver, which must succeed.
double median_of(int runs, const std::vector<std::string> &args, const fs::path &dir) {
  bench::run_result check = bench::run(args, dir);
  if (args[0] != "/bin/true" && !(WIFEXITED(check.status) && WEXITSTATUS(check.status) == 0)) {
    std::fprintf(stderr, "echo-bench: the driver failed on its command line\n");
    std::exit(1);
  }
  return bench::median_seconds(runs, args, dir);
}

// A private installation: the driver, the linker plugin the link step
// looks for, and a D source.
fs::path make_tree(const char *kiln) {
  char pattern[] = "/tmp/kiln-bench-XXXXXX";
  fs::path tree = mkdtemp(pattern);
  fs::create_directories(tree / "bin");
  fs::create_directories(tree / "libexec/kiln/powerpc-eabi/4.8.2");
  fs::create_directories(tree / "work");
  fs::copy_file(kiln, tree / "bin/kiln");
  std::FILE *plugin = std::fopen((tree / "libexec/kiln/powerpc-eabi/4.8.2/libltoplug.so").c_str(), "w");
  std::fclose(plugin);
  std::FILE *source = std::fopen((tree / "work/main.d").c_str(), "w");
  std::fputs("void main() {}\n", source);
  std::fclose(source);
  return tree;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: echo-bench PATH-TO-KILN\n");
    return 2;
  }
  bench::raise_stack_limit();

  fs::path tree = make_tree(argv[1]);
  fs::path work = tree / "work";
  std::string kiln = (tree / "bin/kiln").string();

  const int runs = 201;
  double true_time = median_of(runs, {"/bin/true"}, work);
  double example = median_of(runs, {kiln, "-###", "-mrvl", "-O2", "-o", "app.elf", "main.d"}, work);
  std::printf("/bin/true:                         %8.3f ms (median of %d)\n", true_time * 1e3, runs);
  std::printf("kiln -### -mrvl -O2 -o app.elf:    %8.3f ms (median of %d), %.2f times /bin/true\n",
              example * 1e3, runs, example / true_time);

  double time_10k = 0;
  for (size_t n : {1000, 10000, 100000}) {
    std::vector<std::string> args{kiln, "-###"};
    for (size_t i = 0; i < n; ++i)
      args.push_back(i % 2 ? "-DSYMBOL_" + std::to_string(i) + "=1"
                           : "-fdump-rtl-pass" + std::to_string(i));
    args.push_back("main.d");
    double t = median_of(5, args, work);
    std::printf("%7zu switches: %9.2f ms, %7.1f ns per switch", n, t * 1e3, t / double(n) * 1e9);
    if (n == 100000)
      std::printf(" (%.1f times the time of 10,000)", t / time_10k);
    std::printf("\n");
    if (n == 10000)
      time_10k = t;
  }
  fs::remove_all(tree);
  return 0;
}
