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
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench-support.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> sources = {"main.d", "sieve.d", "board.c"};

[[noreturn]] void fail(const std::string &message) {
  std::fprintf(stderr, "kit-bench: %s\n", message.c_str());
  std::exit(1);
}

// Runs `args`, which must succeed; with `stderr_path` its errors are kept.
bench::run_result run_checked(const std::vector<std::string> &args, const fs::path &dir,
                              const fs::path &stderr_path = {}) {
  bench::run_result result = bench::run(args, dir, stderr_path);
  if (!(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0))
    fail(args[0] + " failed" + (stderr_path.empty() ? "" : "; see " + stderr_path.string()));
  return result;
}

std::vector<std::string> lines_of(const fs::path &file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The words of a command line as the -### echo and the wrappers' trace
// write them: blanks separate, double and single quotes enclose, and a
// backslash outside single quotes takes the next character as it is.
std::vector<std::string> split_command(const std::string &line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote == '\'') {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      in_word = true;
    } else if (quote == '"') {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      in_word = true;
    } else if (c == ' ') {
      if (in_word)
        words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word)
    words.push_back(word);
  return words;
}

using command_list = std::vector<std::vector<std::string>>;

// The commands of one build, as kiln's -### echo gives them: the lines that
// start with a blank.
command_list echoed_commands(const std::vector<std::string> &build, const fs::path &work) {
  std::vector<std::string> echo = build;
  echo.insert(echo.begin() + 1, "-###");
  fs::path errors = work / "echo.txt";
  run_checked(echo, work, errors);
  command_list commands;
  for (const std::string &line : lines_of(errors))
    if (!line.empty() && line[0] == ' ')
      commands.push_back(split_command(line.substr(1)));
  return commands;
}

// Runs the commands one after the other; each must succeed.
void run_all(const command_list &commands, const fs::path &work) {
  for (const std::vector<std::string> &command : commands)
    run_checked(command, work);
}

// The commands with every run of compd or compc replaced by the compiler
// command that the wrapper ran, which running them once with
// KILN_KIT_TRACE records in order.
command_list wrapped_commands(const command_list &commands, const fs::path &work) {
  fs::path trace = work / "trace.txt";
  setenv("KILN_KIT_TRACE", trace.c_str(), 1);
  run_all(commands, work);
  unsetenv("KILN_KIT_TRACE");
  std::vector<std::string> traced = lines_of(trace);
  command_list result;
  size_t next = 0;
  for (const std::vector<std::string> &command : commands) {
    bool wrapper = command[0].ends_with("/compd") || command[0].ends_with("/compc");
    if (wrapper && next == traced.size())
      fail("the wrappers recorded fewer commands than they ran");
    result.push_back(wrapper ? split_command(traced[next++]) : command);
  }
  return result;
}

// The processor time of all the children that have ended so far.
double children_processor_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval &time) { return time.tv_sec + time.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Elapsed and processor time of the rounds of one way to build.
struct timings {
  std::vector<double> elapsed, processor;

  void add(const command_list &commands, const fs::path &work) {
    double before = children_processor_seconds();
    auto start = std::chrono::steady_clock::now();
    run_all(commands, work);
    elapsed.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    processor.push_back(children_processor_seconds() - before);
  }
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median of the differences a[i] - b[i].
double median_difference(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> differences;
  for (size_t i = 0; i < a.size(); ++i)
    differences.push_back(a[i] - b[i]);
  return median(differences);
}

void report(const char *what, const timings &times) {
  std::printf("  %-56s %7.1f ms %7.1f ms\n", what, median(times.elapsed) * 1e3,
              median(times.processor) * 1e3);
}

void report_share(const char *what, const timings &with, const timings &without,
                  const timings &whole) {
  double elapsed = median_difference(with.elapsed, without.elapsed);
  double processor = median_difference(with.processor, without.processor);
  std::printf("  %-56s %7.1f ms %7.1f ms  (%.1f%%, %.1f%% of the build)\n", what, elapsed * 1e3,
              processor * 1e3, 100.0 * elapsed / median(whole.elapsed),
              100.0 * processor / median(whole.processor));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: kit-bench KIT-DIR EXAMPLE-DIR [ROUNDS]\n");
    return 2;
  }
  fs::path kit = fs::absolute(argv[1]);
  fs::path example = fs::absolute(argv[2]);
  int rounds = argc == 4 ? std::atoi(argv[3]) : 21;
  if (rounds < 1)
    fail("ROUNDS must be at least 1");
  std::string kiln = (kit / "bin/kiln").string();
  if (!fs::is_regular_file(kiln))
    fail("no kit at " + kit.string() + "; make it with kit/make-kit");

  char pattern[] = "/tmp/kit-bench-XXXXXX";
  fs::path base = mkdtemp(pattern);
  fs::path work = base / "work";
  fs::create_directories(work);
  fs::create_directories(base / "tmp");
  setenv("TMPDIR", (base / "tmp").c_str(), 1);
  for (const std::string &source : sources)
    fs::copy_file(example / source, work / source);

  std::vector<std::string> build = {kiln, "-mrvl", "-O2", "-o", "hello.elf"};
  build.insert(build.end(), sources.begin(), sources.end());
  run_checked(build, work, base / "kiln-errors.txt");

  command_list commands = echoed_commands(build, work);
  command_list compilers = wrapped_commands(commands, work);

  timings with_kiln, direct, with_compilers;
  for (int round = 0; round < rounds; ++round) {
    with_kiln.add({build}, work);
    direct.add(commands, work);
    with_compilers.add(compilers, work);
  }

  std::printf("kit-bench: kiln -mrvl -O2 -o hello.elf main.d sieve.d board.c (%zu commands),\n"
              "medians of %d rounds%*s elapsed processor\n",
              commands.size(), rounds, 33, "");
  report("kiln, the whole build", with_kiln);
  report("the same commands, started directly", direct);
  report("the same, with ldc2 and clang instead of compd and compc", with_compilers);
  report_share("the driver's share (kiln - direct)", with_kiln, direct, with_kiln);
  report_share("the wrappers' share (direct - ldc2 and clang)", direct, with_compilers,
               with_kiln);
  fs::remove_all(base);
  return 0;
}
