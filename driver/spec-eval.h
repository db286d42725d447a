// Spec evaluation: the interpreter of the command-template language. A spec
// is scanned character by character; words accumulate into the argument
// vector `argbuf`, "%" escapes substitute inputs, outputs, temporary names,
// switches and other specs, and each completed command line is handed to
// `execute`. Conditions (%{...}) are evaluated by the same scanner.
#pragma once

#include <string>
#include <vector>

// The evaluator's state. A spec function saves all of it, evaluates its
// argument text in a fresh state and restores it afterwards.
struct spec_eval_state {
  std::vector<std::string> argbuf;  // the command being built; "|" separates stages
  std::string obstack;              // the argument being built
  bool arg_going = false;
  int delete_this_arg = 0;  // 1 from a temporary name, 2 from %d
  bool this_is_output_file = false;
  bool this_is_library_file = false;
  bool this_is_linker_script = false;
  const char *suffix_subst = nullptr;  // set by %., used when switch arguments are given
  int processing_spec_function = 0;
};
extern spec_eval_state spec_eval;

// Evaluates a whole spec and runs what it builds; 0 on success.
int do_spec(const char *spec);

// Evaluates a spec without running the last command; the words stay in
// `spec_eval.argbuf`.
int do_spec_2(const char *spec);

// The scanner: `inswitch` makes the whole text one literal fragment;
// `soft_matched_part` is what %* stands for (null when no match is in force).
int do_spec_1(const char *spec, int inswitch, const char *soft_matched_part);

// Finishes the argument in progress.
void end_going_arg();

// Appends an argument, registering it as a temporary file when asked.
void store_arg(const std::string &arg, int delete_always, int delete_failure);

// Applies a spec whose words are added to the command line as switches.
void do_self_spec(const char *spec);

// Applies a configured default (name "cpu") through its option default spec.
void do_option_spec(const char *name, const char *spec);

// Each string of `list` as one argument of the command being built.
void do_specs_vec(const std::vector<std::string> &list);

// The most recent temporary name; the process layer's base for its own.
const char *current_temp_filename();

// Forgets every temporary name made so far, so that a fuzz run starts
// afresh; the driver itself keeps them for the whole run.
void forget_temp_names();

// The text with every blank and tab preceded by a backslash.
std::string convert_white_space(const std::string &text);
