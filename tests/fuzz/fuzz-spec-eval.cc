// Fuzzes spec evaluation: the input is a spec evaluated against a fixed set
// of switches and a D input, under -### so that no command runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/command-line.h"
#include "driver/command-runner.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/file-guards.h"
#include "driver/run-context.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "fuzz-harness.h"
#include "options/opts.h"
#include "tests/driver/run-evaluator.h"

namespace {

// A condition on a switch pattern that ends in "*" (%{f*:X}) stands for X
// once for each matching switch, and such conditions multiply when nested:
// with two -f switches, k nested %{f*:...} make 2^k copies. A spec with
// more of them than this can take seconds and write megabytes in one run,
// testing nothing that fewer do not; it is not evaluated.
constexpr int max_iterating_conditions = 3;

int iterating_conditions(std::string_view spec) {
  int count = 0;
  for (size_t at = spec.find("%{"); at != std::string_view::npos; at = spec.find("%{", at + 2)) {
    const size_t end = spec.find_first_of(":}|&", at + 2);
    if (end != std::string_view::npos && end > at + 2 && spec[end - 1] == '*')
      ++count;
  }
  return count;
}

void record_switches(command_line_state &line) {
  line.verbose_only_flag = 1;
  const char *out = "out.o";
  const char *define = "NAME";
  for (const char *name : {"-O2", "-fno-foo", "-ffoo", "-mrvl", "-g", "-Wall", "-MD", "-c"})
    save_switch(line, name, 0, nullptr, false, true);
  save_switch(line, "-o", 1, &out, false, true);
  save_switch(line, "-D", 1, &define, false, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string spec(reinterpret_cast<const char *>(data), size);
  spec = spec.substr(0, spec.find('\0'));
  if (iterating_conditions(spec) > max_iterating_conditions)
    return 0;
  fuzz::run_once([&] {
    run_context run;
    record_switches(run.line);
    run.compilers.reset_to_builtin();
    spec_set &specs = run.specs;
    init_spec(specs, run.options);
    echo_runner echoes(run.line);
    file_guard_state guards;
    main_sequence_state sequence;
    spec_evaluator evaluator = evaluator_of(run, echoes, guards, sequence);
    set_input(sequence, "dir/main.d");
    sequence.outfiles.assign(1, std::nullopt);
    run_spec(evaluator, spec.c_str());
  });
  delete_temp_files();
  return 0;
}
