// A spec evaluator for a test: it works on the objects of a run but hands
// its commands to a runner of the test's own (one that records them) and
// keeps the file guards and the sequence the test gives it.
#pragma once

#include "driver/run-context.h"
#include "driver/spec-eval.h"

inline spec_evaluator evaluator_of(run_context &run, command_runner &runner,
                                   file_guard_state &guards, main_sequence_state &sequence) {
  return spec_evaluator(runner, guards, sequence, run.specs, run.compilers, run.line,
                        run.switch_index, run.compare_debug, run.paths, run.multilib.selection,
                        run.options, run.options_set, run);
}
