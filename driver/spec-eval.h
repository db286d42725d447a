// Spec evaluation: the interpreter of the command-template language. A spec
// is scanned character by character; words accumulate into the argument
// vector `argbuf`, "%" escapes substitute inputs, outputs, temporary names,
// switches and other specs, and each completed command line is built into a
// command group and handed to the evaluator's runner (driver/command-runner.h),
// which runs it, shows it or records it. Conditions (%{...}) are evaluated by
// the same scanner. Evaluation reports a failed command or %e as a negative
// result; a malformed spec is a fatal error, the one way out of deep
// evaluation (fatal_error leaves through host::xexit, which runs the
// clean-up).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "driver/spec-cond.h"
#include "driver/spec-functions.h"

class command_runner;
struct command_line_state;
struct compare_debug_state;
struct compiler_table;
struct file_guard_state;
struct kiln_options;
struct main_sequence_state;
struct multilib_selection;
struct run_context;
struct search_paths;
struct spec_set;
class switch_name_index;

// The state of the command being built. A spec function saves all of it,
// evaluates its argument text in a fresh state and restores it afterwards.
struct spec_eval_state {
  std::vector<std::string> argbuf;  // the command being built; "|" separates stages
  std::string obstack;              // the argument being built
  bool arg_going = false;
  int delete_this_arg = 0;  // 1 from a temporary name, 2 from %d
  bool this_is_output_file = false;
  bool this_is_library_file = false;
  bool this_is_linker_script = false;
  const char *suffix_subst = nullptr;  // set by %., used when switch arguments are given
  // Where %b put the base name into the argument being built, if it did:
  // under -save-temps such an argument may name a kept intermediate file.
  size_t base_name_start = std::string::npos;
  size_t base_name_end = 0;
  int processing_spec_function = 0;
};

// One temporary name made by %g, %u, %U or %j (or %| and %m without -pipe):
// the same suffix and kind give the same name again for the whole run.
struct temp_name_entry {
  std::string name_suffix;
  bool is_unique;  // made by %u, %U or %j
  std::string file_name;
};

// The named specs being evaluated, innermost last, and the depth of the
// conditions and spec function calls.
struct spec_nesting_state {
  std::vector<std::string> named_specs;
  int nesting = 0;
};

// The spec evaluator of one run. It owns the command being built, the
// temporary names made so far and how deep the evaluation nests, and it
// hands each finished command group to its runner. It works on the run's
// other objects, held by reference: the file guards (which name the
// intermediate files that -save-temps keeps), the main sequence's
// bookkeeping (the current input, what each input gives the linker), the
// specs and the compiler table (which %:include extends), the command line
// and its index, compare-debug mode, the search lists, the multilib and the
// option variables (which self specs set). The run's context
// (driver/run-context.h) holds one and passes it to everything that
// evaluates specs; a test makes one over a run of its own, with a runner
// that records (tests/driver/run-evaluator.h).
struct spec_evaluator : condition_host, spec_function_host {
  spec_evaluator(command_runner &runner, file_guard_state &file_guards,
                 main_sequence_state &sequence, spec_set &specs, compiler_table &compilers,
                 command_line_state &line, switch_name_index &switch_index,
                 compare_debug_state &compare_debug, search_paths &paths,
                 const multilib_selection &multilib, kiln_options &options,
                 kiln_options &options_set, run_context &run)
      : runner(&runner),
        file_guards(file_guards),
        sequence(sequence),
        specs(specs),
        compilers(compilers),
        line(line),
        switch_index(switch_index),
        compare_debug(compare_debug),
        paths(paths),
        multilib(multilib),
        options(options),
        options_set(options_set),
        run(run) {}

  spec_eval_state state;
  command_runner *runner;
  file_guard_state &file_guards;
  main_sequence_state &sequence;           // the current input and the run's outputs
  spec_set &specs;                         // the named specs, which %:include may change
  compiler_table &compilers;               // which spec compiles which input
  std::deque<temp_name_entry> temp_names;  // newest last
  std::string temp_filename;               // the most recent temporary name
  spec_nesting_state nesting;

  command_line_state &line;            // the switches, inputs and settings
  switch_name_index &switch_index;     // the switches of `line` by name
  compare_debug_state &compare_debug;  // the phase, and the other switch set
  search_paths &paths;                 // where programs and files are found
  const multilib_selection &multilib;  // the subdirectories of the file lookups, %I, %M
  kiln_options &options;               // the option variables (-pipe, -wrapper, -v)
  kiln_options &options_set;           // which of them were given
  // The run, whose option handlers read the options that a self spec gives.
  run_context &run;

  // What the conditions ask of the evaluator.
  int scan_text(const char *text, int inswitch, const char *soft_matched_part) override;
  const char *&suffix_subst() override { return state.suffix_subst; }
  const main_sequence_state &input_sequence() const override { return sequence; }
  void enter_nesting(const char *text) override;
  void leave_nesting() override { --nesting.nesting; }
  command_line_state &recorded_line() override { return line; }
  switch_name_index &switches_by_name() override { return switch_index; }

  // What the spec functions ask of the evaluator.
  main_sequence_state &outputs() override { return sequence; }
  compare_debug_state &compare_debug_mode() override { return compare_debug; }
  const search_paths &search_lists() const override { return paths; }
  spec_set &run_specs() override { return specs; }
  compiler_table &run_compilers() override { return compilers; }
  const kiln_options &option_values() const override { return options; }
  const std::vector<std::string> &words_of(const char *spec) override;
  const multilib_selection &chosen_multilib() const override { return multilib; }
};

// Evaluates a whole spec from a fresh state and hands every command it
// builds, the last one too, to the runner; 0 on success.
int run_spec(spec_evaluator &ev, const char *spec);

// Evaluates a spec from a fresh state; the words of its last command line
// stay in `ev.state.argbuf` (the lines before it go to the runner).
int evaluate_spec_words(spec_evaluator &ev, const char *spec);

// add_machine_and_startfile_prefixes on the search lists of `ev`, with the
// specs evaluated by `ev`.
void add_machine_and_startfile_prefixes(spec_evaluator &ev);

// The scanner, which goes on in the current state: `inswitch` makes the
// whole text one literal fragment; `soft_matched_part` is what %* stands
// for (null when no match is in force).
int scan_spec_text(spec_evaluator &ev, const char *spec, int inswitch,
                   const char *soft_matched_part);

// Calls the spec function `name` with the words of `args` evaluated as a
// spec; the evaluation state of the caller is saved around the call and
// restored, so an argument being built before the call continues after it.
spec_function_result eval_spec_function(spec_evaluator &ev, std::string_view name,
                                        const std::string &args);

// Runs the spec function call whose name starts at `p` (just after "%:") and
// evaluates its result in place. Returns the position after the closing
// parenthesis, or null when evaluating the result failed.
const char *handle_spec_function(spec_evaluator &ev, const char *p);

// Finishes the argument in progress.
void end_going_arg(spec_evaluator &ev);

// Appends an argument, registering it as a temporary file when asked.
void store_arg(spec_evaluator &ev, std::string arg, int delete_always, int delete_failure);

// Applies a spec whose words are added to the command line as switches.
void do_self_spec(spec_evaluator &ev, const char *spec);

// Applies a configured default (name "cpu") through its option default spec.
void do_option_spec(spec_evaluator &ev, const char *name, const char *spec);

// Each string of `list` as one argument of the command being built.
void do_specs_vec(spec_evaluator &ev, const std::vector<std::string> &list);

// The text with every blank and tab preceded by a backslash.
std::string convert_white_space(const std::string &text);

// Conditions and spec function calls nest only as deep as a spec's text
// does, but a text nested this deep is malformed or hostile: evaluating
// (or validating) it further would exhaust the stack.
inline constexpr int max_spec_nesting = 200;

// The fatal error for conditions nested past max_spec_nesting in the spec
// `name`, or, when that is null, in the spec text `text` (of which the
// message shows the start).
[[noreturn]] void spec_nested_too_deeply(const char *name, const char *text);
