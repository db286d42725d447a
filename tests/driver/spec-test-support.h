// A fixture for tests that evaluate specs in-process: a fresh command line,
// the built-in specs and compiler table, and the current input dir/main.d.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/file-guards.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "tests/driver/driver-state-support.h"
#include "tests/driver/recording-runner.h"

class SpecFixture : public testing::Test {
 protected:
  using words = std::vector<std::string>;

  void SetUp() override {
    reset_driver_state();
    init_compilers();
    init_spec(options);
    set_input(sequence, "dir/main.d");
    sequence.outfiles.assign(1, std::nullopt);
  }
  void TearDown() override { delete_temp_files(); }

  // Records switches as the command line would: "O2" is -O2; a word after
  // a blank is a separate argument ("o x.o" is -o x.o).
  static void switches(const words &names) {
    for (const std::string &name : names) {
      size_t blank = name.find(' ');
      std::string spelling = "-" + name.substr(0, blank);
      const char *arg = blank == std::string::npos ? nullptr : name.c_str() + blank + 1;
      save_switch(spelling.c_str(), arg ? 1 : 0, &arg, false, true);
    }
  }

  diagnostic_context diagnostics;  // the test's own, which global_dc names
  scoped_global_dc reporting{diagnostics};
  // Receives the commands the specs build.
  recording_runner runner;
  file_guard_state guards;
  main_sequence_state sequence;
  kiln_options options{}, options_set{};
  spec_evaluator evaluator{runner, guards, sequence, options, options_set};
};
