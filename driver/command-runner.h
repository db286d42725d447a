// A finished command of a spec and the runners that receive it. The spec
// evaluator builds each command group completely (the -pipe stages split,
// the program names looked up on the program prefixes, a -wrapper in front)
// and hands it to one runner: the process runner starts it, the echo runner
// shows it for -###, and a test's runner records it. Printing, running and
// testing share this one description of a command.
#pragma once

#include <string>
#include <vector>

struct command_line_state;
struct kiln_options;
struct multilib_selection;
struct search_paths;

// One program to run: the name as the spec wrote it, and its argument
// vector (element 0 replaced by the path found, if any).
struct command {
  std::string program_name;
  std::vector<std::string> argument_vector;
  bool found = false;  // element 0 is a path from the program prefixes
};

// What one command line of a spec runs: one command, or the stages of a
// -pipe pipeline, the output of each the input of the next.
struct command_group {
  std::vector<command> commands;
  // The most recent temporary name of the run: the process layer names the
  // files it makes for itself after it.
  std::string temp_base;
};

// The group of the evaluator's finished words: "|" elements separate the
// stages, and the programs are looked up on the program prefixes of
// `paths` with the multiarch directory of `multilib`; with a `wrapper` (the
// comma-separated words of -wrapper) the first program is looked up and the
// wrapper goes in front of it.
command_group build_command_group(const search_paths &paths, const multilib_selection &multilib,
                                  std::vector<std::string> words, const char *wrapper);

// Receives every command group a spec builds.
class command_runner {
 public:
  virtual ~command_runner() = default;
  // 0 when every command succeeded (or was only shown), -1 when one failed.
  virtual int run(const command_group &group) = 0;
};

// How a command group is shown under -v and -###.
struct echo_style {
  bool quoted = false;             // -###: each element as a shell reads it back
  bool blank_line_before = false;  // --help: the help of the programs follows
};

// Writes the group on standard error, one line a stage.
void echo_command_group(const command_group &group, echo_style style);

// -###: shows each group and runs nothing.
class echo_runner final : public command_runner {
 public:
  // --help (in `line`) puts a blank line before each group.
  explicit echo_runner(const command_line_state &line) : line_(line) {}
  int run(const command_group &group) override;

 private:
  const command_line_state &line_;
};

// Starts the commands through the process layer, one group at a time in the
// foreground, and judges how they ended: a child killed by a signal is an
// internal error (after the failure queue is deleted), a non-zero exit a
// failure of the group. The settings are read when a group runs, since a
// self spec may add -v or -time late: -v shows each group first, -time
// reports the times on standard error, -time=FILE appends them to the file.
class process_runner final : public command_runner {
 public:
  process_runner(const kiln_options &options, const command_line_state &line)
      : options_(options),
        line_(line) {}
  int run(const command_group &group) override;

  // The largest exit status of a failed child; 1 when none failed.
  int greatest_status() const { return greatest_status_; }

 private:
  const kiln_options &options_;
  const command_line_state &line_;
  int greatest_status_ = 1;
};

// The runner of a run: under -### (which a self spec may give too) each
// group goes to the echo runner, else to the process runner.
class run_or_echo_runner final : public command_runner {
 public:
  run_or_echo_runner(const command_line_state &line, process_runner &processes, echo_runner &echoes)
      : line_(line),
        processes_(processes),
        echoes_(echoes) {}
  int run(const command_group &group) override;

 private:
  const command_line_state &line_;
  process_runner &processes_;
  echo_runner &echoes_;
};
