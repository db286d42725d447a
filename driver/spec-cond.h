// Spec conditions: the text between %{ and its matching '}'. Atoms test the
// recorded switches, the input's suffix or its language; bodies are evaluated
// when their alternative matches; ordered copies write the matching switches
// into the command. A switch is live unless a later opposite switch cancels
// it or a spec removed it.
#pragma once

#include <cstddef>

struct spec_evaluator;

// Evaluates the condition whose text starts at `p` (just after the '{');
// returns the position after the matching '}', or null when a body failed.
const char *handle_braces(spec_evaluator &ev, const char *p);

// Whether a live switch matches the atom [atom, end_atom).
bool switch_matches(const char *atom, const char *end_atom, bool starred);

// Whether switch `index` is live (not cancelled by a later opposite switch,
// not removed); `prefix_length` is the length of a starred atom, or -1.
bool check_live_switch(size_t index, int prefix_length);

// Writes switch `index` (without its name when `omit_first_word`) into the
// command being built.
void give_switch(spec_evaluator &ev, size_t index, bool omit_first_word);
