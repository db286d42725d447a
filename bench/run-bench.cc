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

// Runs `args`, which must succeed; with `stderr_path` its errors are kept.
bench::run_result run_checked(const std::vector<std::string> &args, const fs::path &dir,
                              const fs::path &stderr_path = {}) {
  bench::run_result result = bench::run(args, dir, stderr_path);
  if (!(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0)) {
    std::fprintf(stderr, "run-bench: %s failed\n", args[0].c_str());
    std::exit(1);
  }
  return result;
}

// A private installation: the driver, fake children, the linker plugin and
// a D source.
fs::path make_tree(const char *kiln, const char *fake_tool) {
  char pattern[] = "/tmp/kiln-run-bench-XXXXXX";
  fs::path tree = mkdtemp(pattern);
  fs::path libexec = tree / "libexec/kiln/powerpc-eabi/4.8.2";
  fs::path tools = tree / "powerpc-eabi/bin";
  for (const fs::path &dir : {tree / "bin", libexec, tools, tree / "lib/kiln/powerpc-eabi/4.8.2",
                              tree / "work", tree / "tmp", tree / "path"})
    fs::create_directories(dir);
  fs::copy_file(kiln, tree / "bin/kiln");
  fs::copy_file(fake_tool, libexec / "compd");
  fs::copy_file(fake_tool, tools / "as");
  fs::copy_file(fake_tool, tools / "ld");
  std::ofstream(libexec / "libltoplug.so");
  std::ofstream(tree / "work/main.d") << "void main() {}\n";
  return tree;
}

// The commands the driver runs, as its -### echo shows them.
std::vector<std::string> echoed_commands(const std::string &kiln, const fs::path &work) {
  fs::path errors = work / "echo.txt";
  run_checked({kiln, "-###", "-o", "app.elf", "main.d"}, work, errors);
  std::vector<std::string> commands;
  std::ifstream lines(errors);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == ' ')
      commands.push_back(line.substr(1));
  return commands;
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
  setenv("TMPDIR", (tree / "tmp").c_str(), 1);
  // Only the tree's programs may run.
  setenv("PATH", (tree / "path").c_str(), 1);

  // The script starts the same three children with the same arguments.
  std::vector<std::string> commands = echoed_commands(kiln, work);
  if (commands.size() != 3) {
    std::fprintf(stderr, "run-bench: expected three commands from -###\n");
    return 1;
  }
  fs::path script = tree / "three-children.sh";
  {
    std::ofstream out(script);
    for (const std::string &command : commands)
      out << command << "\n";
  }
  fs::path one = tree / "one-child.sh";
  std::ofstream(one) << commands[1] << "\n";

  const int runs = 101;
  run_checked({kiln, "-o", "app.elf", "main.d"}, work);
  double driver = bench::median_seconds(runs, {kiln, "-o", "app.elf", "main.d"}, work);
  double direct = bench::median_seconds(runs, {"/bin/sh", script.string()}, work);
  double single = bench::median_seconds(runs, {"/bin/sh", one.string()}, work);
  double shell = bench::median_seconds(runs, {"/bin/sh", "-c", ":"}, work);
  double one_child = single - shell;
  // The same installation reached through a symbolic link.
  fs::path link = tree.string() + "-link";
  fs::create_directory_symlink(tree, link);
  std::string linked_kiln = (link / "bin/kiln").string();
  run_checked({linked_kiln, "-o", "app.elf", "main.d"}, work);
  double through_link = bench::median_seconds(runs, {linked_kiln, "-o", "app.elf", "main.d"}, work);
  long rss = run_checked({kiln, "-o", "app.elf", "main.d"}, work).max_rss_kib;
  long rss_echo = run_checked({kiln, "-###", "-o", "app.elf", "main.d"}, work).max_rss_kib;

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
