// Spec conditions: the text between %{ and its matching '}'. Atoms test the
// recorded switches, the input's suffix or its language; bodies are evaluated
// when their alternative matches; ordered copies write the matching switches
// into the command. A switch is live unless a later opposite switch cancels
// it or a spec removed it. One scanner reads condition lists, for the
// evaluator here and for the switch validation of the main sequence; the
// switches a condition names are found through an index of their names.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct command_line_state;
struct main_sequence_state;
class switch_name_index;

// What a condition asks of the evaluator that reads it. The evaluator
// (driver/spec-eval.h) implements it, so that the conditions do not depend
// on the spec language above them.
class condition_host {
 public:
  // Scans `text` into the command being built, as scan_spec_text does.
  virtual int scan_text(const char *text, int inswitch, const char *soft_matched_part) = 0;
  // The suffix that %. set for switch arguments, or null.
  virtual const char *&suffix_subst() = 0;
  // The current input and the run's outputs.
  virtual const main_sequence_state &input_sequence() const = 0;
  // The switches that conditions test, and their index by name.
  virtual command_line_state &recorded_line() = 0;
  virtual switch_name_index &switches_by_name() = 0;
  // One level deeper for the condition `text`; past the limit a fatal
  // error. leave_nesting goes back up.
  virtual void enter_nesting(const char *text) = 0;
  virtual void leave_nesting() = 0;

 protected:
  ~condition_host() = default;
};

// One level deeper for as long as it lives: a condition being read, or a
// spec function being called.
class condition_nesting {
 public:
  condition_nesting(condition_host &host, const char *text) : host_(host) {
    host_.enter_nesting(text);
  }
  ~condition_nesting() { host_.leave_nesting(); }
  condition_nesting(const condition_nesting &) = delete;
  condition_nesting &operator=(const condition_nesting &) = delete;

 private:
  condition_host &host_;
};

// Evaluates the condition whose text starts at `p` (just after the '{');
// returns the position after the matching '}', or null when a body failed.
const char *handle_braces(condition_host &ev, const char *p);

// Whether a live switch of `line` matches the atom [atom, end_atom);
// `switches` is the index of its switches.
bool switch_matches(command_line_state &line, switch_name_index &switches, const char *atom,
                    const char *end_atom, bool starred);

// Whether switch `index` of `line` is live (not cancelled by a later
// opposite switch, not removed); `prefix_length` is the length of a starred
// atom, or -1.
bool check_live_switch(command_line_state &line, switch_name_index &switches, size_t index,
                       int prefix_length);

// Writes switch `index` (without its name when `omit_first_word`) into the
// command being built.
void give_switch(condition_host &ev, size_t index, bool omit_first_word);

// What a member of a condition list tests: a switch, or, after a '.' or a
// ',', the input's suffix or its language.
enum class condition_test { SWITCH, INPUT_SUFFIX, INPUT_LANGUAGE };

// One member of a condition list: [!][.|,]NAME[*], with blanks around it.
struct condition_member {
  const char *start;  // where the member begins, before its blanks
  bool negated = false;
  condition_test test = condition_test::SWITCH;
  std::string_view name;  // empty for the "otherwise" of an N-way choice
  bool starred = false;
  const char *separator;  // what follows: '&', '|', ':', '}', another or the end
};

// Receives the parts of one condition list in order.
struct condition_reader {
  // A member, with what follows it; false stops the scan.
  virtual bool on_member(const condition_member &member) = 0;
  // The body that starts at `start`, after a ':'; returns where it ends
  // (its ';' or '}', or the end of the text), or null to stop the scan.
  virtual const char *on_body(const char *start) = 0;

 protected:
  ~condition_reader() = default;
};

// Reads the condition list at `p` (just after "%{", "%W{" or "%<"): '&' and
// '|' lead to the next member, ':' to a body, and a ';' after a body to the
// next member, as long as text follows. Returns the character that ends the
// list (its '}', another character, or the end of the text), or null when
// the reader stopped the scan.
const char *scan_condition_list(const char *p, condition_reader &reader);
