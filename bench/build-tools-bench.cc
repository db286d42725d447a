// build-tools-bench: the cost of the driver's part in what build tools run,
// for two builds of the driver side by side (for example the driver before
// and after a change): the -### runs of the example "-mrvl -O2 -o app.elf
// main.d" and of a C compile with dependency output "-mrvl -MMD -MP -c x.c",
// each against starting /bin/true. The runs of all commands alternate, so
// that the machine's load falls on every command alike; each time is the
// median of many runs.
//
// Usage: build-tools-bench KILN-A KILN-B

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench-support.h"

namespace {

namespace fs = std::filesystem;

// A private installation of `kiln` under `tree`: the driver, the linker
// plugin that the link step looks for, and the sources in work/. Returns the
// installed driver.
std::string make_tree(const fs::path &tree, const char *kiln) {
  std::string installed = bench::install_driver(tree, kiln);
  bench::write_file(tree / "work/x.c", "int x;\n");
  return installed;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: build-tools-bench KILN-A KILN-B\n");
    return 2;
  }
  fs::path base = bench::make_temp_dir("kiln-bench");
  const fs::path trees[] = {base / "kiln-a", base / "kiln-b"};
  const std::string kilns[] = {make_tree(trees[0], argv[1]), make_tree(trees[1], argv[2])};
  std::vector<std::string> labels{"/bin/true"};
  std::vector<bench::invocation> commands{{{"/bin/true"}, base}};
  const std::vector<std::string> example{"-###", "-mrvl", "-O2", "-o", "app.elf", "main.d"};
  const std::vector<std::string> dependencies{"-###", "-mrvl", "-MMD", "-MP", "-c", "x.c"};
  for (const auto &[what, options] :
       {std::pair{"-O2 -o app.elf main.d", example}, std::pair{"-MMD -MP -c x.c", dependencies}})
    for (int which : {0, 1}) {
      std::vector<std::string> args{kilns[which]};
      args.insert(args.end(), options.begin(), options.end());
      fs::path work = trees[which] / "work";
      if (!bench::succeeded(bench::run(args, work)))
        bench::fail(std::string(argv[which + 1]) + " failed on " + what);
      labels.push_back(std::string(which == 0 ? "A " : "B ") + what);
      commands.push_back({args, work});
    }

  const int runs = 301;
  std::vector<double> medians = bench::medians_taking_turns(runs, commands);

  double true_time = medians[0];
  std::printf("A: %s\nB: %s\n%d runs of each, alternating; medians:\n\n", argv[1], argv[2], runs);
  std::printf("%-28s %9.3f ms\n", labels[0].c_str(), true_time * 1e3);
  for (size_t i = 1; i + 1 < commands.size(); i += 2) {
    double a = medians[i], b = medians[i + 1];
    std::printf("%-28s %9.3f ms  %5.2f times /bin/true\n", labels[i].c_str(), a * 1e3,
                a / true_time);
    std::printf("%-28s %9.3f ms  %5.2f times /bin/true  B/A %.3f\n", labels[i + 1].c_str(), b * 1e3,
                b / true_time, b / a);
  }
  fs::remove_all(base);
  return 0;
}
