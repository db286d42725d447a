// echo-bench: the cost of a whole driver run that evaluates every spec of a
// compile and link but runs nothing (-###). It measures:
//  - the example "-mrvl -O2 -o app.elf main.d" against starting /bin/true,
//    as the median of many runs;
//  - "-### ... main.d" with 1,000, 10,000 and 100,000 -D and -f options
//    (every switch a name of its own), to show that the time grows linearly
//    with the number of switches;
//  - "-### ... main.d" with 100,000 mixed options: driver, common and target
//    options, cancelling pairs among them, each spelling many times.
// Given a second driver (another build, such as the code before a change),
// it measures both in the same run, one after the other for every sample,
// and prints them side by side.
// It installs each driver into a temporary tree of its own first.
//
// Usage: echo-bench PATH-TO-KILN [PATH-TO-BASELINE-KILN]

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench-support.h"

namespace {

namespace fs = std::filesystem;

// One installed driver under measurement.
struct subject {
  fs::path tree;
  std::string kiln;
};

// A private installation: the driver, the linker plugin the link step
// looks for, and a D source.
subject install(const char *kiln) {
  fs::path tree = bench::make_temp_dir("kiln-bench");
  std::string installed = bench::install_driver(tree, kiln);
  return {tree, installed};
}

// The arguments after the program name, run by each subject in turn.
// Returns each subject's median time; the drivers must succeed.
std::vector<double> medians(int runs, const std::vector<subject> &subjects,
                            const std::vector<std::string> &rest) {
  std::vector<bench::invocation> commands;
  for (const subject &s : subjects) {
    std::vector<std::string> args{s.kiln};
    args.insert(args.end(), rest.begin(), rest.end());
    bench::run_checked(args, s.tree / "work");  // which also warms up
    commands.push_back({args, s.tree / "work"});
  }
  return bench::medians_taking_turns(runs, commands);
}

// Prints a line: the label, then per subject the time and, when `count`
// is given, the time per option.
void report(const char *label, const std::vector<double> &t, size_t count = 0) {
  std::printf("%-36s", label);
  for (double seconds : t) {
    if (count)
      std::printf(" %9.2f ms %7.1f ns/option", seconds * 1e3, seconds / double(count) * 1e9);
    else
      std::printf(" %9.3f ms", seconds * 1e3);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: echo-bench PATH-TO-KILN [PATH-TO-BASELINE-KILN]\n");
    return 2;
  }
  bench::raise_stack_limit();

  std::vector<subject> subjects;
  for (int i = 1; i < argc; ++i)
    subjects.push_back(install(argv[i]));
  std::printf("%-36s", "");
  for (int i = 1; i < argc; ++i)
    std::printf(" %-30s", argv[i]);
  std::printf("\n");

  const int runs = 201;
  double true_time = bench::median_seconds(runs, {"/bin/true"});
  std::printf("%-36s %9.3f ms (median of %d)\n", "/bin/true:", true_time * 1e3, runs);
  report("kiln -### -mrvl -O2 -o app.elf:",
         medians(runs, subjects, {"-###", "-mrvl", "-O2", "-o", "app.elf", "main.d"}));

  for (size_t n : {1000, 10000, 100000}) {
    std::vector<std::string> rest{"-###"};
    for (size_t i = 0; i < n; ++i)
      rest.push_back(i % 2 ? "-DSYMBOL_" + std::to_string(i) + "=1"
                           : "-fdump-rtl-pass" + std::to_string(i));
    rest.push_back("main.d");
    std::string label = std::to_string(n) + " -D and -f switches:";
    report(label.c_str(), medians(5, subjects, rest), n);
  }

  const size_t mixed = 100000;
  std::vector<std::string> rest{"-###"};
  for (size_t i = 0; i < mixed; ++i)
    rest.push_back(bench::known_options[i % bench::known_options.size()]);
  rest.push_back("main.d");
  report("100000 mixed options:", medians(5, subjects, rest), mixed);

  for (const subject &s : subjects)
    fs::remove_all(s.tree);
  return 0;
}
