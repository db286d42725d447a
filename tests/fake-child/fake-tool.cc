// fake-tool: a stand-in for every program the driver runs (the compilers
// proper, the assembler, the linker and the LTO programs). It takes its name
// from the base name of argv[0], so one binary installed under many names
// plays all of them. Environment variables steer it:
//
//   FAKE_TOOL_LOG=PATH         append one JSON line per run to PATH:
//                              {"program": NAME, "argv": [...], "env": {...}}
//                              plus "stdin" (what it read) when an input was
//                              "-", and "response_files" {ARG: content} for
//                              every "@FILE" argument whose file it can read
//   FAKE_TOOL_RECORD_ENV=A,B   the variables recorded under "env" (value or
//                              null); by default the ones the driver sets
//   FAKE_TOOL_SLEEP=NAME=SECONDS,...   sleep first
//   FAKE_TOOL_BUSY=NAME=MILLISECONDS,...  burn that much CPU time before
//                              ending, so that its process times are not zero
//   FAKE_TOOL_SIGNAL=NAME=SIGNUM,...   die by that signal at the end
//   FAKE_TOOL_LATE=NAME=SECONDS,...    on SIGINT, SIGTERM, SIGHUP, SIGQUIT
//                              or SIGPIPE, wait that long, then write the
//                              outputs and die by the signal: a child that
//                              is slow to end and writes on its way out
//   FAKE_TOOL_EXIT=NAME=STATUS,...     exit with that status at the end
//   FAKE_TOOL_DUMP=MODE        how "-fdump-final-insns=FILE" is obeyed:
//                              "same" (the default) writes the same dump for
//                              both compilations of compare-debug mode;
//                              "differ" writes another text when the run has
//                              -fcompare-debug-second; "longer" adds a line
//                              then; "none" writes no dump
//
// A COLLECT_KILN_OPTIONS value "@FILE" (the form the driver uses when the
// text is too long for one environment string) is recorded as the text in
// FILE, and the name under "collect_kiln_options_file".
//
// The arguments are read with their response files expanded (as a real
// tool reads them), so "-o" in a response file names an output too; the
// log keeps the arguments as given, with the files' contents beside them.
//
// Every file named by "-o FILE" or "-oFILE" is written with one line naming
// the program and its inputs ("-" means standard output); this happens before
// the CPU time is burnt and before a requested signal or exit status, as a
// compiler that fails late would leave its output behind. Standard input is
// read to its end when an input is "-", so that a writer on the other side of
// a pipe never sees it closed.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "host/argv.h"

namespace {

constexpr const char *default_record_env =
    "COLLECT_KILN,COLLECT_KILN_OPTIONS,COLLECT_LTODRIVE,COMPILER_PATH,LIBRARY_PATH,"
    "KILN_EXEC_PREFIX";

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

// The value for `program` in a "name=value,name=value" list.
std::optional<std::string> setting_for(const char *variable, std::string_view program) {
  const char *list = std::getenv(variable);
  if (list == nullptr)
    return std::nullopt;
  for (std::string_view entry : split(list, ',')) {
    const std::size_t eq = entry.find('=');
    if (eq != std::string_view::npos && entry.substr(0, eq) == program)
      return std::string(entry.substr(eq + 1));
  }
  return std::nullopt;
}

// A JSON string of arbitrary bytes: bytes of 0x80 and above become \u00XX,
// so the line stays valid JSON and each byte can be recovered as the code
// point of its character.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool read_all(int fd, std::string &content) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0)
      return true;
    if (n < 0 && errno != EINTR)
      return false;
    if (n > 0)
      content.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> read_file(const char *path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0)
    return std::nullopt;
  std::string content;
  const bool ok = read_all(fd, content);
  close(fd);
  return ok ? std::optional<std::string>(content) : std::nullopt;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// What one run was asked to do.
struct Run {
  std::string program;
  std::vector<std::string> argv;
  std::vector<std::string> outputs;  // the names after -o
  std::vector<std::string> inputs;   // arguments that are not options
  bool reads_stdin = false;
};

Run parse(int argc, char **argv) {
  Run run;
  const std::string_view argv0 = argv[0];
  const std::size_t slash = argv0.rfind('/');
  run.program = std::string(slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1));
  run.argv.assign(argv, argv + argc);
  std::vector<std::string> args = run.argv;
  host::expandargv(args);
  const std::size_t count = args.size();
  for (std::size_t i = 1; i < count; ++i) {
    const std::string_view arg = args[i];
    if (arg == "-o" && i + 1 < count)
      run.outputs.emplace_back(args[++i]);
    else if (arg.size() > 2 && arg.substr(0, 2) == "-o")
      run.outputs.emplace_back(arg.substr(2));
    else if (arg == "-")
      run.reads_stdin = true;
    else if (arg.empty() || arg[0] != '-')
      run.inputs.emplace_back(arg);
  }
  return run;
}

std::string log_line(const Run &run, const std::optional<std::string> &stdin_text) {
  std::string line = "{\"program\": " + json_string(run.program) + ", \"argv\": [";
  for (std::size_t i = 0; i < run.argv.size(); ++i)
    line += (i ? ", " : "") + json_string(run.argv[i]);
  line += "], \"env\": {";
  const char *names = std::getenv("FAKE_TOOL_RECORD_ENV");
  bool first = true;
  std::optional<std::string> options_file;
  for (std::string_view name : split(names ? names : default_record_env, ',')) {
    const char *value = std::getenv(std::string(name).c_str());
    std::optional<std::string> text;
    if (value)
      text = value;
    if (value && name == "COLLECT_KILN_OPTIONS" && value[0] == '@') {
      options_file = value + 1;
      text = read_file(value + 1);
    }
    line += (first ? "" : ", ") + json_string(name) + ": " + (text ? json_string(*text) : "null");
    first = false;
  }
  line += "}";
  if (options_file)
    line += ", \"collect_kiln_options_file\": " + json_string(*options_file);
  if (stdin_text)
    line += ", \"stdin\": " + json_string(*stdin_text);
  std::string files;
  for (std::size_t i = 1; i < run.argv.size(); ++i) {
    const std::string &arg = run.argv[i];
    if (arg.size() < 2 || arg[0] != '@')
      continue;
    if (const std::optional<std::string> content = read_file(arg.c_str() + 1))
      files += (files.empty() ? "" : ", ") + json_string(arg) + ": " + json_string(*content);
  }
  if (!files.empty())
    line += ", \"response_files\": {" + files + "}";
  return line + "}\n";
}

// One write of the whole line to a file opened for appending, so that the
// lines of programs running at the same time (a pipeline) never mix.
void append_log(const char *path, const std::string &line) {
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0 || !write_all(fd, line))
    std::fprintf(stderr, "fake-tool: cannot write the log %s: %s\n", path, std::strerror(errno));
  if (fd >= 0)
    close(fd);
}

// Returns false when an output cannot be written.
// The dump of final instructions that a compiler proper writes when asked.
bool write_dump(const Run &run) {
  const char *mode_setting = std::getenv("FAKE_TOOL_DUMP");
  std::string mode = mode_setting ? mode_setting : "same";
  if (mode == "none")
    return true;
  bool second = false;
  std::string dump;
  for (const std::string &arg : run.argv) {
    second = second || arg == "-fcompare-debug-second";
    if (arg.rfind("-fdump-final-insns=", 0) == 0)
      dump = arg.substr(std::strlen("-fdump-final-insns="));
  }
  if (dump.empty())
    return true;
  std::string text = "final insns\n";
  if (second && mode == "differ")
    text = "other insns\n";
  if (second && mode == "longer")
    text += "one more\n";
  const int fd = open(dump.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0 && write_all(fd, text);
  if (fd >= 0)
    close(fd);
  return ok;
}

bool write_outputs(const Run &run) {
  std::string text = run.program + ":";
  for (const std::string &input : run.inputs)
    text += " " + input;
  if (run.reads_stdin)
    text += " -";
  text += "\n";
  bool ok = true;
  for (const std::string &output : run.outputs) {
    const int fd =
        output == "-" ? STDOUT_FILENO : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || !write_all(fd, text)) {
      std::fprintf(stderr, "fake-tool: cannot write %s: %s\n", output.c_str(),
                   std::strerror(errno));
      ok = false;
    }
    if (fd > STDOUT_FILENO)
      close(fd);
  }
  return ok;
}

void sleep_seconds(double seconds) {
  if (!(seconds > 0))
    return;
  struct timespec delay;
  delay.tv_sec = static_cast<time_t>(seconds);
  delay.tv_nsec = static_cast<long>((seconds - static_cast<double>(delay.tv_sec)) * 1e9);
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

double cpu_seconds() {
  struct timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Spins until the process has used `milliseconds` of CPU time; the volatile
// counter keeps the loop from being optimised away.
void burn_cpu(double milliseconds) {
  const double end = cpu_seconds() + milliseconds / 1000;
  volatile unsigned long spins = 0;
  while (cpu_seconds() < end)
    for (int i = 0; i < 10000; ++i)
      spins = spins + 1;
}

[[noreturn]] void die_by_signal(int number) {
  std::signal(number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  kill(getpid(), number);
  // A signal that does not end the process (or cannot be sent) still fails.
  std::_Exit(128 + number);
}

// What the handler of FAKE_TOOL_LATE works with, set before it is installed.
const Run *late_run = nullptr;
double late_seconds = 0;

void end_late(int number) {
  sleep_seconds(late_seconds);
  write_outputs(*late_run);
  die_by_signal(number);
}

void end_late_on_signals(const Run &run) {
  const std::optional<std::string> seconds = setting_for("FAKE_TOOL_LATE", run.program);
  if (!seconds)
    return;
  late_run = &run;
  late_seconds = std::strtod(seconds->c_str(), nullptr);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
    std::signal(number, end_late);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 1)
    return 2;
  const Run run = parse(argc, argv);
  end_late_on_signals(run);

  if (const std::optional<std::string> seconds = setting_for("FAKE_TOOL_SLEEP", run.program))
    sleep_seconds(std::strtod(seconds->c_str(), nullptr));

  std::optional<std::string> stdin_text;
  if (run.reads_stdin) {
    stdin_text.emplace();
    read_all(STDIN_FILENO, *stdin_text);
  }
  if (const char *log = std::getenv("FAKE_TOOL_LOG"))
    append_log(log, log_line(run, stdin_text));

  int status = write_outputs(run) && write_dump(run) ? 0 : 1;
  if (const std::optional<std::string> milliseconds = setting_for("FAKE_TOOL_BUSY", run.program))
    burn_cpu(std::strtod(milliseconds->c_str(), nullptr));
  if (const std::optional<std::string> number = setting_for("FAKE_TOOL_SIGNAL", run.program))
    die_by_signal(std::atoi(number->c_str()));
  if (const std::optional<std::string> code = setting_for("FAKE_TOOL_EXIT", run.program))
    status = std::atoi(code->c_str());
  return status;
}
