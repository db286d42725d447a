// What the benchmarks of real builds through the demo kit share: running a
// command that must succeed, the commands of a build as kiln's -### echo
// gives them, and the elapsed and processor times of rounds of commands with
// their medians.
#pragma once

#include <errno.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench-support.h"

namespace bench {

using command_list = std::vector<std::vector<std::string>>;

// Ends the benchmark with a message that starts with its name.
[[noreturn]] inline void fail(const std::string &message) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
  std::exit(1);
}

// Runs `args`, which must succeed; with `stderr_path` its errors are kept.
inline run_result run_checked(const std::vector<std::string> &args, const std::filesystem::path &dir,
                              const std::filesystem::path &stderr_path = {}) {
  run_result result = run(args, dir, stderr_path);
  if (!(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0))
    fail(args[0] + " failed" + (stderr_path.empty() ? "" : "; see " + stderr_path.string()));
  return result;
}

inline std::vector<std::string> lines_of(const std::filesystem::path &file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The words of a command line as the -### echo and the wrappers' trace
// write them: blanks separate, double and single quotes enclose, and a
// backslash outside single quotes takes the next character as it is.
inline std::vector<std::string> split_command(const std::string &line) {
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

// The commands of one build, as kiln's -### echo gives them: the lines that
// start with a blank.
inline command_list echoed_commands(const std::vector<std::string> &build,
                                    const std::filesystem::path &work) {
  std::vector<std::string> echo = build;
  echo.insert(echo.begin() + 1, "-###");
  std::filesystem::path errors = work / "echo.txt";
  run_checked(echo, work, errors);
  command_list commands;
  for (const std::string &line : lines_of(errors))
    if (!line.empty() && line[0] == ' ')
      commands.push_back(split_command(line.substr(1)));
  return commands;
}

// Runs the commands one after the other; each must succeed.
inline void run_all(const command_list &commands, const std::filesystem::path &work) {
  for (const std::vector<std::string> &command : commands)
    run_checked(command, work);
}

// The processor time of all the children that have ended so far.
inline double children_processor_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval &time) { return time.tv_sec + time.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Elapsed and processor time of the rounds of one way to build.
struct timings {
  std::vector<double> elapsed, processor;

  void add(const command_list &commands, const std::filesystem::path &work) {
    double before = children_processor_seconds();
    auto start = std::chrono::steady_clock::now();
    run_all(commands, work);
    elapsed.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    processor.push_back(children_processor_seconds() - before);
  }
};

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median of the differences a[i] - b[i].
inline double median_difference(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> differences;
  for (size_t i = 0; i < a.size(); ++i)
    differences.push_back(a[i] - b[i]);
  return median(differences);
}

}  // namespace bench
