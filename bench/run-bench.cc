// run-bench: the driver's own cost around its children. A compile and link
// of one D source runs through fake children that exit at once (compd, as,
// ld), and is compared side by side with a shell script that starts the same
// three children with the same arguments, one after the other. It also
// reports the driver's peak memory, and the cost of reaching the installation
// through a symbolic link.
//
// Usage: run-bench PATH-TO-KILN PATH-TO-FAKE-TOOL

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench-support.h"

namespace {

namespace fs = std::filesystem;

// A private installation: the driver, fake children, the linker plugin and
// a D source.
fs::path make_tree(const char *kiln, const char *fake_tool) {
  fs::path tree = bench::make_temp_dir("kiln-run-bench");
  bench::install_driver(tree, kiln);
  fs::path libexec = tree / bench::libexec_dir;
  fs::path tools = tree / "powerpc-eabi/bin";
  for (const fs::path &dir : {tools, tree / "lib/kiln/powerpc-eabi/4.8.2", tree / "path"})
    fs::create_directories(dir);
  fs::copy_file(fake_tool, libexec / "compd");
  fs::copy_file(fake_tool, tools / "as");
  fs::copy_file(fake_tool, tools / "ld");
  return tree;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: run-bench PATH-TO-KILN PATH-TO-FAKE-TOOL\n");
    return 2;
  }
  fs::path tree = make_tree(argv[1], argv[2]);
  fs::path work = tree / "work";
  std::string kiln = (tree / "bin/kiln").string();
  bench::use_own_tmpdir(tree);
  // Only the tree's programs may run.
  setenv("PATH", (tree / "path").c_str(), 1);

  // The script starts the same three children with the same arguments.
  std::vector<std::string> commands = bench::echoed_lines({kiln, "-o", "app.elf", "main.d"}, work);
  if (commands.size() != 3)
    bench::fail("expected three commands from -###");
  fs::path script = tree / "three-children.sh";
  {
    std::ofstream out(script);
    for (const std::string &command : commands)
      out << command << "\n";
  }
  fs::path one = tree / "one-child.sh";
  std::ofstream(one) << commands[1] << "\n";

  const int runs = 101;
  bench::run_checked({kiln, "-o", "app.elf", "main.d"}, work);
  double driver = bench::median_seconds(runs, {kiln, "-o", "app.elf", "main.d"}, work);
  double direct = bench::median_seconds(runs, {"/bin/sh", script.string()}, work);
  double single = bench::median_seconds(runs, {"/bin/sh", one.string()}, work);
  double shell = bench::median_seconds(runs, {"/bin/sh", "-c", ":"}, work);
  double one_child = single - shell;
  // The same installation reached through a symbolic link.
  fs::path link = tree.string() + "-link";
  fs::create_directory_symlink(tree, link);
  std::string linked_kiln = (link / "bin/kiln").string();
  bench::run_checked({linked_kiln, "-o", "app.elf", "main.d"}, work);
  double through_link = bench::median_seconds(runs, {linked_kiln, "-o", "app.elf", "main.d"}, work);
  long rss = bench::run_checked({kiln, "-o", "app.elf", "main.d"}, work).max_rss_kib;
  long rss_echo = bench::run_checked({kiln, "-###", "-o", "app.elf", "main.d"}, work).max_rss_kib;

  std::printf("driver, compile and link:         %7.3f ms (median of %d)\n", driver * 1e3, runs);
  std::printf("shell script, same three children: %7.3f ms\n", direct * 1e3);
  std::printf("driver's own cost:                 %7.3f ms\n", (driver - direct) * 1e3);
  std::printf("one more child (from the shell):   %7.3f ms\n", one_child * 1e3);
  std::printf("through a symbolic link:           %7.3f ms (%+.1f%%)\n", through_link * 1e3,
              (through_link / driver - 1) * 100);
  std::printf("peak memory: %ld KiB with its children, %ld KiB under -###\n", rss, rss_echo);
  fs::remove(link);
  fs::remove_all(tree);
  return 0;
}
