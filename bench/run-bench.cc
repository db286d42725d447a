// run-bench: the driver's own cost around its children. A compile and link
// of one D source runs through fake children that exit at once (compd, as,
// ld), and is compared side by side with a shell script that starts the same
// three children with the same arguments, one after the other. It also
// reports the driver's peak memory.
//
// Usage: run-bench PATH-TO-KILN PATH-TO-FAKE-TOOL

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

struct run_result {
  double seconds;
  long max_rss_kib;
  std::string stderr_text;
};

run_result run_once(const std::vector<std::string> &args, const fs::path &dir,
                    bool keep_stderr = false) {
  std::vector<char *> argv;
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  fs::path err_file = dir / "bench-stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, keep_stderr ? err_file.c_str() : "/dev/null",
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  fs::path old = fs::current_path();
  fs::current_path(dir);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  auto end = std::chrono::steady_clock::now();
  fs::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    std::fprintf(stderr, "run-bench: %s failed\n", args[0].c_str());
    std::exit(1);
  }
  run_result result{std::chrono::duration<double>(end - start).count(), usage.ru_maxrss, ""};
  if (keep_stderr) {
    std::ifstream in(err_file);
    std::stringstream text;
    text << in.rdbuf();
    result.stderr_text = text.str();
  }
  return result;
}

double median_seconds(int runs, const std::vector<std::string> &args, const fs::path &dir) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i)
    times.push_back(run_once(args, dir).seconds);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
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
  std::string text = run_once({kiln, "-###", "-o", "app.elf", "main.d"}, work, true).stderr_text;
  std::vector<std::string> commands;
  std::istringstream lines(text);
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
  double driver = median_seconds(runs, {kiln, "-o", "app.elf", "main.d"}, work);
  double direct = median_seconds(runs, {"/bin/sh", script.string()}, work);
  double single = median_seconds(runs, {"/bin/sh", one.string()}, work);
  double shell = median_seconds(runs, {"/bin/sh", "-c", ":"}, work);
  double one_child = single - shell;
  long rss = run_once({kiln, "-o", "app.elf", "main.d"}, work).max_rss_kib;
  long rss_echo = run_once({kiln, "-###", "-o", "app.elf", "main.d"}, work).max_rss_kib;

  std::printf("driver, compile and link:         %7.3f ms (median of %d)\n", driver * 1e3, runs);
  std::printf("shell script, same three children: %7.3f ms\n", direct * 1e3);
  std::printf("driver's own cost:                 %7.3f ms\n", (driver - direct) * 1e3);
  std::printf("one more child (from the shell):   %7.3f ms\n", one_child * 1e3);
  std::printf("peak memory: %ld KiB with its children, %ld KiB under -###\n", rss, rss_echo);
  fs::remove_all(tree);
  return 0;
}
