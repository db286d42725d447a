// build-tools-bench: the cost of the driver's part in what build tools run,
// for two builds of the driver side by side (for example the driver before
// and after a change): the -### runs of the example "-mrvl -O2 -o app.elf
// main.d" and of a C compile with dependency output "-mrvl -MMD -MP -c x.c",
// each against starting /bin/true. The runs of all commands alternate, so
// that the machine's load falls on every command alike; each time is the
// median of many runs.
//
// Usage: build-tools-bench KILN-A KILN-B

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench-support.h"

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path &path, const char *text) {
  std::FILE *file = std::fopen(path.c_str(), "w");
  std::fputs(text, file);
  std::fclose(file);
}

// A private installation of `kiln` under `tree`: the driver, the linker
// plugin that the link step looks for, and the sources in work/.
void make_tree(const fs::path &tree, const char *kiln) {
  fs::create_directories(tree / "bin");
  fs::create_directories(tree / "libexec/kiln/powerpc-eabi/4.8.2");
  fs::create_directories(tree / "work");
  fs::copy_file(kiln, tree / "bin/kiln");
  write_file(tree / "libexec/kiln/powerpc-eabi/4.8.2/libltoplug.so", "");
  write_file(tree / "work/main.d", "void main() {}\n");
  write_file(tree / "work/x.c", "int x;\n");
}

struct measured {
  std::string label;
  std::vector<std::string> args;
  fs::path dir;
  std::vector<double> times;

  double median() {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: build-tools-bench KILN-A KILN-B\n");
    return 2;
  }
  char pattern[] = "/tmp/kiln-bench-XXXXXX";
  fs::path base = mkdtemp(pattern);
  std::vector<measured> commands{{"/bin/true", {"/bin/true"}, base, {}}};
  const std::vector<std::string> example{"-###", "-mrvl", "-O2", "-o", "app.elf", "main.d"};
  const std::vector<std::string> dependencies{"-###", "-mrvl", "-MMD", "-MP", "-c", "x.c"};
  for (const auto &[what, options] : {std::pair{"-O2 -o app.elf main.d", example},
                                      std::pair{"-MMD -MP -c x.c", dependencies}})
    for (int which : {1, 2}) {
      fs::path tree = base / ("kiln-" + std::string(1, char('a' + which - 1)));
      if (!fs::exists(tree))
        make_tree(tree, argv[which]);
      std::vector<std::string> args{(tree / "bin/kiln").string()};
      args.insert(args.end(), options.begin(), options.end());
      bench::run_result check = bench::run(args, tree / "work");
      if (!(WIFEXITED(check.status) && WEXITSTATUS(check.status) == 0)) {
        std::fprintf(stderr, "build-tools-bench: %s failed on %s\n", argv[which], what);
        return 1;
      }
      commands.push_back({std::string(which == 1 ? "A " : "B ") + what, args, tree / "work", {}});
    }

  const int runs = 301;
  for (int i = 0; i < runs; ++i)
    for (measured &m : commands)
      m.times.push_back(bench::run(m.args, m.dir).seconds);

  double true_time = commands[0].median();
  std::printf("A: %s\nB: %s\n%d runs of each, alternating; medians:\n\n", argv[1], argv[2], runs);
  std::printf("%-28s %9.3f ms\n", commands[0].label.c_str(), true_time * 1e3);
  for (size_t i = 1; i + 1 < commands.size(); i += 2) {
    double a = commands[i].median(), b = commands[i + 1].median();
    std::printf("%-28s %9.3f ms  %5.2f times /bin/true\n", commands[i].label.c_str(), a * 1e3,
                a / true_time);
    std::printf("%-28s %9.3f ms  %5.2f times /bin/true  B/A %.3f\n",
                commands[i + 1].label.c_str(), b * 1e3, b / true_time, b / a);
  }
  fs::remove_all(base);
  return 0;
}
