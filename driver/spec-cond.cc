#include "driver/spec-cond.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compilers.h"
#include "driver/driver.h"
#include "driver/spec-eval.h"
#include "host/host-conventions.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char *skip_blanks(const char *p) {
  while (is_blank(*p))
    ++p;
  return p;
}

bool is_atom_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || (c != '\0' && std::strchr("-+=,.@", c) != nullptr);
}

bool input_suffix_matches(const main_sequence_state &sequence, const char *atom,
                          const char *end_atom) {
  return sequence.input_suffix == std::string_view(atom, size_t(end_atom - atom));
}

bool input_spec_matches(const main_sequence_state &sequence, const char *atom,
                        const char *end_atom) {
  const compiler_entry *compiler = sequence.input_file_compiler;
  return compiler && compiler->key && compiler->key[0] &&
         std::string_view(compiler->key + 1) == std::string_view(atom, size_t(end_atom - atom));
}

// Whether the switch passes the plain test of an atom: its name is the atom
// text (or begins with it, for a starred atom) and it is live.
bool switch_named(size_t i, std::string_view atom, bool starred) {
  const std::string &name = command_line.switches[i].name;
  return name.compare(0, atom.size(), atom) == 0 && (starred || name.size() == atom.size()) &&
         check_live_switch(i, starred ? int(atom.size()) : -1);
}

void mark_matching_switches(const char *atom, const char *end_atom, bool starred) {
  std::string_view text(atom, size_t(end_atom - atom));
  for (size_t i = 0; i < command_line.switches.size(); ++i)
    if (switch_named(i, text, starred))
      command_line.switches[i].marked = true;
}

void process_marked_switches(spec_evaluator &ev) {
  for (size_t i = 0; i < command_line.switches.size(); ++i)
    if (command_line.switches[i].marked) {
      command_line.switches[i].marked = false;
      give_switch(ev, i, false);
    }
}

// Scans the body that starts at `p` up to its ';' or '}' and evaluates it
// when `matched`; returns the position of that ';' or '}', or null when the
// evaluation failed.
const char *process_brace_body(spec_evaluator &ev, const char *p, const char *atom,
                               const char *end_atom, bool starred, bool matched) {
  const char *body = p;
  bool substituting = false;
  int nesting_level = 1;
  for (;; ++p) {
    if (*p == '{') {
      ++nesting_level;
    } else if (*p == '}') {
      if (--nesting_level == 0)
        break;
    } else if (*p == ';' && nesting_level == 1) {
      break;
    } else if (*p == '%' && p[1] == '*' && nesting_level == 1) {
      substituting = true;
    } else if (*p == '\0') {
      fatal_error("braced spec body %qs is invalid", body);
    }
  }
  const char *end_body = p;
  while (end_body > body && is_blank(end_body[-1]))
    --end_body;
  if (substituting && !starred)
    fatal_error("braced spec body %qs is invalid", body);
  if (!matched)
    return p;

  std::string text(body, end_body);
  if (!substituting)
    return scan_spec_text(ev, text.c_str(), 0, nullptr) < 0 ? nullptr : p;
  size_t length = size_t(end_atom - atom);
  for (size_t i = 0; i < command_line.switches.size(); ++i) {
    const std::string &name = command_line.switches[i].name;
    if (name.compare(0, length, atom, length) != 0 || !check_live_switch(i, int(length)))
      continue;
    std::string rest = name.substr(length);
    if (scan_spec_text(ev, text.c_str(), 0, rest.c_str()) < 0)
      return nullptr;
    give_switch(ev, i, true);
    ev.state.suffix_subst = nullptr;
  }
  return p;
}

// Last index of each switch name, and of a name starting with 'O', so that
// liveness asks in constant time whether a later switch cancels one. It is
// rebuilt whenever a switch has been saved since, or the array was replaced.
struct later_switch_index {
  unsigned long generation = 0;
  size_t count = size_t(-1);
  const switch_record *data = nullptr;
  std::unordered_map<std::string, size_t> last_of_name;
  size_t last_O = 0;
  bool any_O = false;

  void refresh() {
    const std::vector<switch_record> &switches = command_line.switches;
    if (generation == switch_generation() && count == switches.size() && data == switches.data())
      return;
    last_of_name.clear();
    any_O = false;
    for (size_t i = 0; i < switches.size(); ++i) {
      last_of_name[switches[i].name] = i;
      if (switches[i].name[0] == 'O') {
        any_O = true;
        last_O = i;
      }
    }
    generation = switch_generation();
    count = switches.size();
    data = switches.data();
  }

  bool later_named(const std::string &name, size_t i) const {
    auto it = last_of_name.find(name);
    return it != last_of_name.end() && it->second > i;
  }
};
later_switch_index later_switches;

}  // namespace

bool switch_matches(const char *atom, const char *end_atom, bool starred) {
  std::string_view text(atom, size_t(end_atom - atom));
  for (size_t i = 0; i < command_line.switches.size(); ++i) {
    if (switch_named(i, text, starred))
      return true;
    // The separated forms of -D and -U: the name is the next argument.
    const switch_record &s = command_line.switches[i];
    if (s.arguments.empty() || (s.name[0] != 'D' && s.name[0] != 'U') || text.empty() ||
        text[0] != s.name[0])
      continue;
    std::string_view name = text.substr(1);
    const std::string &first = s.arguments[0];
    if (first.compare(0, name.size(), name) == 0 &&
        (starred || (s.name.size() == 1 && first.size() == name.size())) &&
        check_live_switch(i, starred ? 1 : -1))
      return true;
  }
  return false;
}

bool check_live_switch(size_t index, int prefix_length) {
  switch_record &s = command_line.switches[index];
  if (s.live_state)
    return (s.live_state & SWITCH_STATE_LIVE) &&
           !(s.live_state & (SWITCH_STATE_FALSE | SWITCH_STATE_IGNORED_FOR_GOOD));
  if (prefix_length >= 0 && prefix_length <= 1)
    return true;

  later_switches.refresh();
  const std::string &name = s.name;
  bool cancelled = false;
  switch (name[0]) {
    case 'O':
      if (later_switches.any_O && later_switches.last_O > index) {
        s.accepted = true;
        s.live_state = SWITCH_STATE_FALSE;
        return false;
      }
      break;
    case 'W':
    case 'f':
    case 'm':
    case 'g': {
      std::string opposite = name.compare(1, 3, "no-") == 0
                                 ? name.substr(0, 1) + name.substr(4)
                                 : name.substr(0, 1) + "no-" + name.substr(1);
      cancelled = later_switches.later_named(opposite, index);
      break;
    }
    default:
      break;
  }
  if (cancelled) {
    if (s.in_option_table)
      s.accepted = true;
    s.live_state = SWITCH_STATE_FALSE;
    return false;
  }
  s.live_state |= SWITCH_STATE_LIVE;
  return true;
}

void give_switch(spec_evaluator &ev, size_t index, bool omit_first_word) {
  switch_record &s = command_line.switches[index];
  if (s.live_state & SWITCH_STATE_IGNORED)
    return;
  if (!omit_first_word) {
    scan_spec_text(ev, "-", 0, nullptr);
    scan_spec_text(ev, s.name.c_str(), 1, nullptr);
  }
  for (const std::string &arg : s.arguments) {
    scan_spec_text(ev, " ", 0, nullptr);
    if (!ev.state.suffix_subst) {
      scan_spec_text(ev, arg.c_str(), 1, nullptr);
      continue;
    }
    // The argument with its suffix replaced: the last '.' after the last
    // directory separator, if any, starts the suffix.
    size_t base = arg.find_last_of(host::dir_separator);
    size_t dot = arg.rfind('.');
    size_t keep = dot != std::string::npos && (base == std::string::npos || dot > base)
                      ? dot
                      : arg.size();
    std::string replaced = arg.substr(0, keep) + ev.state.suffix_subst;
    scan_spec_text(ev, replaced.c_str(), 1, nullptr);
  }
  scan_spec_text(ev, " ", 0, nullptr);
  s.accepted = true;
}

const char *handle_braces(spec_evaluator &ev, const char *p) {
  spec_nesting_level level(ev, p);
  const char *orig = p;
  bool ordered_set = false, disjunct_set = false, n_way_choice = false;
  bool disj_matched = false, n_way_matched = false, disj_starred = true;
  bool otherwise_seen = false;
  const char *d_atom = nullptr, *d_end_atom = nullptr;

  auto invalid = [&]() { fatal_error("braced spec %qs is invalid at %qc", orig, *p); };
  do {
    if (otherwise_seen)
      invalid();
    p = skip_blanks(p);
    bool negated = *p == '!';
    if (negated)
      p = skip_blanks(p + 1);
    bool suffix = *p == '.', spectype = *p == ',';
    if (suffix || spectype)
      ++p;
    const char *atom = p;
    while (is_atom_char(*p))
      ++p;
    const char *end_atom = p;
    bool starred = *p == '*';
    if (starred)
      ++p;
    p = skip_blanks(p);

    switch (*p) {
      case '&':
      case '}':
        if (disjunct_set || n_way_choice || negated || suffix || spectype || atom == end_atom)
          invalid();
        ordered_set = true;
        mark_matching_switches(atom, end_atom, starred);
        if (*p == '}')
          process_marked_switches(ev);
        break;
      case '|':
      case ':':
        if (ordered_set)
          invalid();
        disjunct_set = true;
        if (atom == end_atom) {
          // The "otherwise" of an N-way choice.
          if (!n_way_choice || disj_matched || *p == '|' || negated || suffix || spectype ||
              starred)
            invalid();
          otherwise_seen = true;
          disj_matched = !n_way_matched;
          disj_starred = false;
        } else {
          if ((suffix || spectype) && starred)
            invalid();
          if (!starred)
            disj_starred = false;
          if (!disj_matched && !n_way_matched) {
            bool result = suffix     ? input_suffix_matches(ev.sequence, atom, end_atom)
                          : spectype ? input_spec_matches(ev.sequence, atom, end_atom)
                                     : switch_matches(atom, end_atom, starred);
            if (result != negated) {
              disj_matched = true;
              d_atom = atom;
              d_end_atom = end_atom;
            }
          }
        }
        if (*p == ':') {
          p = process_brace_body(ev, p + 1, d_atom, d_end_atom, disj_starred,
                                 disj_matched && !n_way_matched);
          if (!p)
            return nullptr;
          if (*p == ';') {
            n_way_choice = true;
            n_way_matched |= disj_matched;
            disj_matched = false;
            disj_starred = true;
            d_atom = d_end_atom = nullptr;
          }
        }
        break;
      default:
        invalid();
    }
  } while (*p++ != '}');
  return p;
}
