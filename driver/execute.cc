#include "driver/execute.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/driver.h"
#include "driver/prefixes.h"
#include "driver/spec-eval.h"
#include "options/opts.h"

namespace {

// One command of a pipeline: the name as the spec wrote it, and its
// argument vector (element 0 replaced by the path found, if any).
struct pipeline_command {
  std::string program_name;
  std::vector<std::string> argument_vector;
  bool found = false;  // element 0 is a path from the program prefixes
};

bool plain_echo_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '/' || c == '-' || c == '.';
}

// An element as -### shows it: bare when it is made only of plain
// characters, else quoted with ", \ and $ escaped.
std::string quoted_for_echo(const std::string &arg) {
  bool plain = true;
  for (char c : arg)
    plain = plain && plain_echo_char(c);
  if (plain)
    return arg;
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '\\' || c == '$')
      quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

void echo(const std::vector<pipeline_command> &commands) {
  if (command_line.print_help_list)
    std::fputc('\n', stderr);
  for (size_t i = 0; i < commands.size(); ++i) {
    for (const std::string &arg : commands[i].argument_vector) {
      std::string shown = arg.empty()                      ? "\"\""
                          : command_line.verbose_only_flag ? quoted_for_echo(arg)
                                                           : arg;
      std::fprintf(stderr, " %s", shown.c_str());
    }
    if (i + 1 < commands.size())
      std::fputs(" |", stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}

// Splits the argument buffer at its "|" elements.
std::vector<pipeline_command> split_commands(bool wrapped) {
  std::vector<pipeline_command> commands(1);
  for (const std::string &arg : spec_eval.argbuf) {
    if (arg == "|") {
      commands.emplace_back();
      continue;
    }
    pipeline_command &command = commands.back();
    if (command.argument_vector.empty())
      command.program_name = arg;
    command.argument_vector.push_back(arg);
  }
  // Each program is looked up on the program prefixes; a wrapper's own
  // first word is not.
  for (size_t i = 0; i < commands.size(); ++i) {
    pipeline_command &command = commands[i];
    if (command.argument_vector.empty() || (i == 0 && wrapped))
      continue;
    if (std::optional<std::string> path =
            find_a_file(exec_prefixes, command.program_name.c_str(), X_OK, false)) {
      command.argument_vector[0] = *path;
      command.found = true;
    }
  }
  return commands;
}

}  // namespace

void insert_wrapper(const std::string &wrapper) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    while (start < wrapper.size() && wrapper[start] == ',')
      ++start;
    size_t comma = wrapper.find(',', start);
    words.push_back(wrapper.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos)
      break;
    start = comma;
  }
  std::vector<std::string> &argbuf = spec_eval.argbuf;
  argbuf.insert(argbuf.begin(), words.begin(), words.end());
}

int execute() {
  kiln_assert(!spec_eval.processing_spec_function);
  bool wrapped = global_options.opt_wrapper != nullptr;
  if (wrapped) {
    std::vector<std::string> &argbuf = spec_eval.argbuf;
    if (std::optional<std::string> path = find_a_file(exec_prefixes, argbuf[0].c_str(), X_OK, false))
      argbuf[0] = *path;
    insert_wrapper(global_options.opt_wrapper);
  }
  std::vector<pipeline_command> commands = split_commands(wrapped);

  if (global_options.opt_v)
    echo(commands);
  ++main_sequence.execution_count;
  if (command_line.verbose_only_flag)
    return 0;
  // Starting child programs comes with the process layer; until then the
  // driver says so and the command counts as failed.
  sorry("running %qs", commands[0].program_name.c_str());
  return -1;
}
