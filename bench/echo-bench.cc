// echo-bench: the cost of a whole driver run that evaluates every spec of a
// compile and link but runs nothing (-###). It measures, side by side:
//  - the example "-mrvl -O2 -o app.elf main.d" against starting /bin/true,
//    as the median of many runs;
//  - "-### ... main.d" with 1,000, 10,000 and 100,000 -D and -f options, to
//    show that the time grows linearly with the number of switches.
// It installs the driver into a temporary tree of its own first.
//
// Usage: echo-bench PATH-TO-KILN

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
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

// Seconds taken by one run of `args` in `dir`, its output thrown away.
double run_once(const std::vector<std::string> &args, const fs::path &dir) {
  std::vector<char *> argv;
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  fs::path old = fs::current_path();
  fs::current_path(dir);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status;
  waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  fs::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  if (args[0] != "/bin/true" && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    std::fprintf(stderr, "echo-bench: the driver failed on its command line\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(end - start).count();
}

double median_of(int runs, const std::vector<std::string> &args, const fs::path &dir) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i)
    times.push_back(run_once(args, dir));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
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
  // The argument space of a new program is a quarter of the stack limit.
  rlimit stack{};
  getrlimit(RLIMIT_STACK, &stack);
  stack.rlim_cur = stack.rlim_max == RLIM_INFINITY ? 256u << 20 : stack.rlim_max;
  setrlimit(RLIMIT_STACK, &stack);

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
