#include "driver/command-runner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/prefixes.h"
#include "driver/reporting.h"
#include "driver/temp-files.h"
#include "host/argv.h"
#include "host/pex-common.h"
#include "host/strsignal.h"
#include "options/opts.h"

namespace {

bool plain_echo_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '/' || c == '-' || c == '.';
}

// `arg` between double quotes, with every character of `escaped` preceded
// by a backslash.
std::string double_quoted(const std::string &arg, std::string_view escaped) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (escaped.find(c) != std::string_view::npos)
      quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// An element as -### shows it: bare when it is made only of plain
// characters, else quoted so that a POSIX shell reads it back as it is.
// Between double quotes the shell still reads these four; a newline there
// is literal.
std::string quoted_for_echo(const std::string &arg) {
  bool plain = std::all_of(arg.begin(), arg.end(), plain_echo_char);
  return plain ? arg : double_quoted(arg, "\"\\$`");
}

// The -time=FILE form of an element: bare, or quoted when it holds a
// quote, a backslash, a dollar sign or white space.
std::string quoted_for_time_file(const std::string &arg) {
  bool plain = arg.find_first_of("\"\\$ \t\n\v\f\r") == std::string::npos;
  return plain ? arg : double_quoted(arg, "\"\\$");
}

void report_times(const command &command, const host::process_times &times, bool to_stderr,
                  FILE *file) {
  double user = times.user_secs + times.user_usecs / 1000000.0;
  double system = times.system_secs + times.system_usecs / 1000000.0;
  if (user + system == 0)
    return;
  if (to_stderr)
    fnotice(stderr, "# %s %.2f %.2f\n", command.program_name.c_str(), user, system);
  if (file) {
    std::fprintf(file, "%g %g", user, system);
    std::fprintf(file, " %s", quoted_for_time_file(command.program_name).c_str());
    for (size_t i = 1; i < command.argument_vector.size(); ++i)
      std::fprintf(file, " %s", quoted_for_time_file(command.argument_vector[i]).c_str());
    std::fputc('\n', file);
    std::fflush(file);
  }
}

// Puts the comma-separated words of `wrapper` in front of `words`.
void insert_wrapper(const std::string &wrapper, std::vector<std::string> &words) {
  std::vector<std::string> wrapper_words;
  size_t start = 0;
  for (;;) {
    while (start < wrapper.size() && wrapper[start] == ',')
      ++start;
    size_t comma = wrapper.find(',', start);
    wrapper_words.push_back(
        wrapper.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos)
      break;
    start = comma;
  }
  words.insert(words.begin(), wrapper_words.begin(), wrapper_words.end());
}

bool failed(int status) { return WIFSIGNALED(status) || WEXITSTATUS(status) != 0; }

// A stage killed by SIGPIPE because a later stage of the pipeline had
// already failed (an assembler that rejects its options stops reading): the
// later stage's failure is the one to report, with its own status.
bool killed_by_failure_downstream(const std::vector<int> &statuses, size_t stage) {
  if (!WIFSIGNALED(statuses[stage]) || WTERMSIG(statuses[stage]) != SIGPIPE)
    return false;
  return std::any_of(statuses.begin() + long(stage) + 1, statuses.end(), failed);
}

// The arguments after the program name, in a response file for the
// program to read back.
std::string response_file_argument(const std::vector<std::string> &argument_vector) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  if (stream == nullptr)
    fatal_error("cannot make a response file: %m");
  const std::vector<std::string> arguments(argument_vector.begin() + 1, argument_vector.end());
  const int write_failed = host::writeargv(arguments, stream);
  std::fclose(stream);
  const std::string text(buffer, size);
  std::free(buffer);
  if (write_failed)
    fatal_error("cannot make a response file: %m");
  return "@" + write_temp_file(text);
}

// The vector to start `command` with: its own, or, when the system cannot
// take that many arguments at once, the program and a response file that
// holds them (every program the driver runs reads response files).
std::vector<const char *> start_vector(const command &command, std::vector<std::string> &storage) {
  std::vector<const char *> argv;
  for (const std::string &arg : command.argument_vector)
    argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  if (host::pex_arguments_fit(argv.data()) || command.argument_vector.size() < 2)
    return argv;
  storage = {command.argument_vector[0], response_file_argument(command.argument_vector)};
  return {storage[0].c_str(), storage[1].c_str(), nullptr};
}

}  // namespace

command_group build_command_group(const search_paths &paths, const multilib_selection &multilib,
                                  std::vector<std::string> words, const char *wrapper) {
  if (wrapper) {
    if (std::optional<std::string> path =
            find_a_file(paths.exec_prefixes, multilib, words[0].c_str(), X_OK, false))
      words[0] = *path;
    insert_wrapper(wrapper, words);
  }
  command_group group;
  group.commands.emplace_back();
  for (std::string &word : words) {
    if (word == "|") {
      group.commands.emplace_back();
      continue;
    }
    command &command = group.commands.back();
    if (command.argument_vector.empty())
      command.program_name = word;
    command.argument_vector.push_back(std::move(word));
  }
  // Each program is looked up on the program prefixes; a wrapper's own
  // first word is not.
  for (size_t i = 0; i < group.commands.size(); ++i) {
    command &command = group.commands[i];
    if (command.argument_vector.empty() || (i == 0 && wrapper))
      continue;
    if (std::optional<std::string> path =
            find_a_file(paths.exec_prefixes, multilib, command.program_name.c_str(), X_OK, false)) {
      command.argument_vector[0] = *path;
      command.found = true;
    }
  }
  return group;
}

// The echo is written in one piece: standard error is unbuffered, and a
// command may have many thousands of arguments.
void echo_command_group(const command_group &group, echo_style style) {
  const std::vector<command> &commands = group.commands;
  std::string text;
  if (style.blank_line_before)
    text += '\n';
  for (size_t i = 0; i < commands.size(); ++i) {
    for (const std::string &arg : commands[i].argument_vector) {
      text += ' ';
      text += arg.empty() ? "\"\"" : style.quoted ? quoted_for_echo(arg) : arg;
    }
    if (i + 1 < commands.size())
      text += " |";
    text += '\n';
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int echo_runner::run(const command_group &group) {
  echo_command_group(group, {true, line_.print_help_list});
  return 0;
}

// Starts the commands as one pipeline, waits for all of them and judges
// their ends.
int process_runner::run(const command_group &group) {
  if (options_.opt_v)
    echo_command_group(group, {false, line_.print_help_list});
  const std::vector<command> &commands = group.commands;
  FILE *times_file = line_.report_times_to_file.get();
  bool record_times = options_.opt_time || times_file;
  std::unique_ptr<host::process_set> set =
      host::pex_init(host::PEX_INIT_USE_PIPES | (record_times ? host::PEX_INIT_RECORD_TIMES : 0),
                     progname, group.temp_base.c_str());
  for (size_t i = 0; i < commands.size(); ++i) {
    const command &command = commands[i];
    std::vector<std::string> storage;
    const std::vector<const char *> argv = start_vector(command, storage);
    int flags = (i + 1 == commands.size() ? host::PEX_RUN_LAST : 0) |
                (command.found ? 0 : host::PEX_RUN_SEARCH);
    int err;
    if (const char *errmsg =
            host::pex_run(*set, flags, argv[0], argv.data(), nullptr, nullptr, &err)) {
      // The stages already started would wait on a pipeline that never
      // completes.
      host::pex_end_children(SIGTERM);
      if (err == 0)
        fatal_error("%s", errmsg);
      errno = err;
      pfatal_with_name(errmsg);
    }
  }

  std::vector<int> statuses(commands.size());
  if (!host::pex_get_status(*set, int(commands.size()), statuses.data()))
    fatal_error("failed to get exit status: %m");
  std::vector<host::process_times> times(commands.size());
  if (record_times && !host::pex_get_times(*set, int(commands.size()), times.data()))
    fatal_error("failed to get process times: %m");
  set.reset();

  int result = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    int status = statuses[i];
    if (killed_by_failure_downstream(statuses, i)) {
      result = -1;
      continue;
    }
    if (WIFSIGNALED(status)) {
      // The outputs of the crashed step are half written: they go too.
      delete_failure_queue();
      internal_error("%s (program %s)", host::strsignal(WTERMSIG(status)),
                     commands[i].program_name.c_str());
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      greatest_status_ = std::max(greatest_status_, WEXITSTATUS(status));
      result = -1;
    }
    if (record_times)
      report_times(commands[i], times[i], options_.opt_time, times_file);
  }
  return result;
}

int run_or_echo_runner::run(const command_group &group) {
  return line_.verbose_only_flag ? echoes_.run(group) : processes_.run(group);
}
