// A fixture for tests that evaluate specs in-process: a fresh run with its
// command line, an evaluator over the run's objects that records the
// commands, the built-in specs and compiler table, and the current input
// dir/main.d.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/file-guards.h"
#include "driver/run-context.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "tests/driver/driver-state-support.h"
#include "tests/driver/recording-runner.h"
#include "tests/driver/run-evaluator.h"

class SpecFixture : public testing::Test {
 protected:
  using words = std::vector<std::string>;

  void SetUp() override {
    reset_driver_state();
    // A fresh run where the last one was, so that the references below
    // stay good: a test may set up again between its cases.
    std::destroy_at(&run);
    std::construct_at(&run);
    compilers.reset_to_builtin();
    init_spec(specs, options);
    set_input(sequence, "dir/main.d");
    sequence.outfiles.assign(1, std::nullopt);
  }
  void TearDown() override { delete_temp_files(); }

  // Records switches as the command line would: "O2" is -O2; a word after
  // a blank is a separate argument ("o x.o" is -o x.o).
  void switches(const words &names) {
    for (const std::string &name : names) {
      size_t blank = name.find(' ');
      std::string spelling = "-" + name.substr(0, blank);
      const char *arg = blank == std::string::npos ? nullptr : name.c_str() + blank + 1;
      save_switch(line, spelling.c_str(), arg ? 1 : 0, &arg, false, true);
    }
  }

  // The run whose objects the evaluator works on; its option handlers read
  // the options of self specs. Its diagnostic context is the one global_dc
  // names.
  run_context run;
  kiln_options &options = run.options;
  kiln_options &options_set = run.options_set;
  command_line_state &line = run.line;
  compare_debug_state &compare_debug = run.compare_debug;
  file_guard_state &guards = run.file_guards;
  main_sequence_state &sequence = run.sequence;
  // Receives the commands the specs build.
  recording_runner runner;
  search_paths &paths = run.paths;
  multilib_selection &multilib = run.multilib.selection;
  spec_set &specs = run.specs;
  compiler_table &compilers = run.compilers;
  spec_evaluator evaluator = evaluator_of(run, runner, guards, sequence);
};
