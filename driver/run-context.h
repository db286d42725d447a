// One run of the driver: the objects that hold a run's state and that
// driver_main creates and passes on, in the order a run uses them. What
// must be reachable from a signal handler or an exit handler (the
// temporary-file registries of driver/temp-files.h) stays process-wide.
#pragma once

#include "driver/command-runner.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/file-guards.h"
#include "driver/spec-eval.h"

struct command_line_state;
struct kiln_options;

struct run_context {
  run_context(const kiln_options &options, const command_line_state &line)
      : processes(options, line),
        echoes(line),
        runner(line, processes, echoes),
        evaluator(runner, file_guards, sequence, compilers) {}
  run_context(const run_context &) = delete;
  run_context &operator=(const run_context &) = delete;

  process_runner processes;  // runs the commands; the greatest child status
  echo_runner echoes;        // shows them under -###
  run_or_echo_runner runner;
  main_sequence_state sequence;  // the current input, what each input gives the linker
  compiler_table compilers;      // which spec compiles which input; specs files add rows
  file_guard_state file_guards;  // the run's inputs and outputs; names of kept files
  spec_evaluator evaluator;      // evaluates the specs, hands commands to `runner`
};
