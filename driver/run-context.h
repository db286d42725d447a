// One run of the driver: the objects that hold a run's state and that
// driver_main creates and passes on, in the order a run uses them. What
// must be reachable from a signal handler or an exit handler (the
// temporary-file registries of driver/temp-files.h) stays process-wide.
// So does one pointer into the run: global_dc (diagnostics/diagnostic.h)
// names the run's diagnostic context while the run lasts, because the fatal
// path (fatal_error, pfatal_with_name) and the signal and exit handlers
// report through it and cannot be handed the run.
#pragma once

#include "diagnostics/diagnostic.h"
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
#include "driver/temp-files.h"
#include "options/opts.h"

struct run_context {
  run_context()
      : processes(options, line),
        echoes(line),
        runner(line, processes, echoes),
        evaluator(runner, file_guards, sequence, specs, compilers, line, switch_index,
                  compare_debug, paths, multilib.selection, options, options_set, *this) {
    report_failed_removals_under(&options);
  }
  // What the run leaves to delete goes now, while its options (-v) and its
  // diagnostic context still hold; the exit handler then finds nothing left.
  ~run_context() {
    delete_temp_files();
    report_failed_removals_under(nullptr);
  }
  run_context(const run_context &) = delete;
  run_context &operator=(const run_context &) = delete;

  kiln_options options = global_options_init;  // the option variables the table's rows set
  kiln_options options_set{};                  // which of them were given explicitly
  diagnostic_context diagnostics;              // message counts and reporting settings
  scoped_global_dc reporting{diagnostics};     // global_dc names `diagnostics` meanwhile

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
