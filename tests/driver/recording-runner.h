// A command runner for tests: it keeps every command group a spec hands
// over, runs nothing, and answers with the status a test chooses, so that
// the commands of a spec can be examined without an installation tree.
#pragma once

#include <string>
#include <vector>

#include "driver/command-runner.h"

class recording_runner final : public command_runner {
 public:
  int run(const command_group &group) override {
    groups.push_back(group);
    return status;
  }

  // The argument vectors of every command, group after group.
  std::vector<std::vector<std::string>> argument_vectors() const {
    std::vector<std::vector<std::string>> vectors;
    for (const command_group &group : groups)
      for (const command &command : group.commands)
        vectors.push_back(command.argument_vector);
    return vectors;
  }

  std::vector<command_group> groups;
  int status = 0;  // what each run answers: 0, or -1 for a failed command
};
