// One run of the driver: the objects that hold a run's state and that
// driver_main creates and passes on, in the order a run uses them. What
// must be reachable from a signal handler or an exit handler (the
// temporary-file registries of driver/temp-files.h) stays process-wide.
#pragma once

#include "driver/command-line.h"
#include "driver/command-runner.h"
#include "driver/compare-debug-state.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/file-guards.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "driver/switch-index.h"

struct kiln_options;

struct run_context {
  explicit run_context(const kiln_options &options)
      : processes(options, line),
        echoes(line),
        runner(line, processes, echoes),
        evaluator(runner, file_guards, sequence, specs, compilers, line, switch_index,
                  compare_debug, paths, multilib.selection, *this) {}
  run_context(const run_context &) = delete;
  run_context &operator=(const run_context &) = delete;

  command_line_state line;               // the switches, the inputs, the driver's settings
  compare_debug_state compare_debug;     // the compare-debug phase and its two switch sets
  switch_name_index switch_index{line};  // the switches of `line` by name

  process_runner processes;  // runs the commands; the greatest child status
  echo_runner echoes;        // shows them under -###
  run_or_echo_runner runner;
  search_paths paths;            // the search lists; where the installation is
  multilib_state multilib;       // the chosen library subdirectories
  main_sequence_state sequence;  // the current input, what each input gives the linker
  compiler_table compilers;      // which spec compiles which input; specs files add rows
  file_guard_state file_guards;  // the run's inputs and outputs; names of kept files
  spec_set specs;                // the named specs and the link command
  spec_evaluator evaluator;      // evaluates the specs, hands commands to `runner`
};
