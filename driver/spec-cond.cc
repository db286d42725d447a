#include "driver/spec-cond.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/switch-index.h"
#include "host/filename.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char *skip_blanks(const char *p) {
  while (is_blank(*p))
    ++p;
  return p;
}

bool is_atom_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         (c != '\0' && std::strchr("-+=,.@", c) != nullptr);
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

// Puts distinct switch indices in switch order; many of them by a pass
// over the switches rather than by sorting.
void sort_switch_indices(const command_line_state &line, std::vector<size_t> &indices) {
  size_t count = line.switches.size();
  if (indices.size() < count / 32 + 16) {
    std::sort(indices.begin(), indices.end());
    return;
  }
  std::vector<bool> present(count, false);
  for (size_t i : indices)
    present[i] = true;
  indices.clear();
  for (size_t i = 0; i < count; ++i)
    if (present[i])
      indices.push_back(i);
}

// The switches that a condition member may name, in switch order.
std::vector<size_t> switches_named(const command_line_state &line, switch_name_index &switches,
                                   std::string_view name, bool starred) {
  std::vector<size_t> found;
  switches.find(name, starred, &found);
  if (starred)
    sort_switch_indices(line, found);
  return found;
}

// Whether the switch passes the plain test of an atom: its name is the atom
// text (or begins with it, for a starred atom) and it is live.
bool switch_named(command_line_state &line, switch_name_index &switches, size_t i,
                  std::string_view atom, bool starred) {
  const std::string &name = line.switches[i].name;
  return name.compare(0, atom.size(), atom) == 0 && (starred || name.size() == atom.size()) &&
         check_live_switch(line, switches, i, starred ? int(atom.size()) : -1);
}

// Marks the switches of one member of an ordered copy (%{a&b*}), adding
// them to `marked`, the switches that wait to be given when the copy ends.
void mark_matching_switches(command_line_state &line, switch_name_index &switches,
                            std::string_view name, bool starred, std::vector<size_t> *marked) {
  for (size_t i : switches_named(line, switches, name, starred))
    if (switch_named(line, switches, i, name, starred) && !line.switches[i].marked) {
      line.switches[i].marked = true;
      marked->push_back(i);
    }
}

// Gives the marked switches, in switch order.
void process_marked_switches(condition_host &ev, std::vector<size_t> *marked) {
  command_line_state &line = ev.recorded_line();
  sort_switch_indices(line, *marked);
  for (size_t i : *marked) {
    line.switches[i].marked = false;
    give_switch(ev, i, false);
  }
  marked->clear();
}

bool is_end_of_text(const char *p) { return *p == '\0'; }

// Reads one member of a condition list at `p`.
condition_member read_member(const char *p) {
  condition_member member;
  member.start = p;
  p = skip_blanks(p);
  member.negated = *p == '!';
  if (member.negated)
    p = skip_blanks(p + 1);
  member.test = *p == '.'   ? condition_test::INPUT_SUFFIX
                : *p == ',' ? condition_test::INPUT_LANGUAGE
                            : condition_test::SWITCH;
  if (member.test != condition_test::SWITCH)
    ++p;
  const char *name = p;
  while (is_atom_char(*p))
    ++p;
  member.name = std::string_view(name, size_t(p - name));
  member.starred = *p == '*';
  if (member.starred)
    ++p;
  member.separator = skip_blanks(p);
  return member;
}

// The body of an alternative as the evaluator reads it: after its ':', up
// to the ';' or '}' at its own level (braces nest).
struct condition_body {
  const char *start;
  const char *end;       // that ';' or '}', or the end of the text
  const char *end_text;  // `end` less the blanks before it
  bool substitutes;      // holds %* at its own level
  bool terminated() const { return *end != '\0'; }
};

// Reads the body of an alternative that starts at `p`.
condition_body read_condition_body(const char *p) {
  condition_body body;
  body.start = p;
  body.substitutes = false;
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
      body.substitutes = true;
    } else if (is_end_of_text(p)) {
      break;
    }
  }
  body.end = p;
  body.end_text = p;
  while (body.end_text > body.start && is_blank(body.end_text[-1]))
    --body.end_text;
  return body;
}

// Evaluates the body of an alternative when `matched`; false when the
// evaluation failed. `atom` is what %* stands for when the body substitutes.
bool process_brace_body(condition_host &ev, const condition_body &body, std::string_view atom,
                        bool starred, bool matched) {
  if (!body.terminated() || (body.substitutes && !starred))
    fatal_error("braced spec body %qs is invalid", body.start);
  if (!matched)
    return true;

  std::string text(body.start, body.end_text);
  if (!body.substitutes)
    return ev.scan_text(text.c_str(), 0, nullptr) >= 0;
  command_line_state &line = ev.recorded_line();
  switch_name_index &switches = ev.switches_by_name();
  for (size_t i : switches_named(line, switches, atom, true)) {
    if (!check_live_switch(line, switches, i, int(atom.size())))
      continue;
    std::string rest = line.switches[i].name.substr(atom.size());
    if (ev.scan_text(text.c_str(), 0, rest.c_str()) < 0)
      return false;
    give_switch(ev, i, true);
    ev.suffix_subst() = nullptr;
  }
  return true;
}

// The evaluation of one condition: ordered copies (%{a&b}) write their
// switches; alternatives (%{a|b:body}) and N-way choices (%{a:x;b:y;:z})
// evaluate the body of the first alternative that matches.
class condition_evaluator final : public condition_reader {
 public:
  condition_evaluator(condition_host &ev, const char *text) : ev_(ev), text_(text) {}

  bool on_member(const condition_member &member) override {
    if (otherwise_seen_)
      invalid(member.start);
    const char *p = member.separator;
    bool input_test = member.test != condition_test::SWITCH;
    switch (*p) {
      case '&':
      case '}':
        if (disjunct_set_ || n_way_choice_ || member.negated || input_test || member.name.empty())
          invalid(p);
        ordered_set_ = true;
        mark_matching_switches(ev_.recorded_line(), ev_.switches_by_name(), member.name,
                               member.starred, &marked_);
        if (*p == '}')
          process_marked_switches(ev_, &marked_);
        return true;
      case '|':
      case ':':
        if (ordered_set_)
          invalid(p);
        disjunct_set_ = true;
        if (member.name.empty()) {
          // The "otherwise" of an N-way choice.
          if (!n_way_choice_ || disj_matched_ || *p == '|' || member.negated || input_test ||
              member.starred)
            invalid(p);
          otherwise_seen_ = true;
          disj_matched_ = !n_way_matched_;
          disj_starred_ = false;
          return true;
        }
        if (input_test && member.starred)
          invalid(p);
        if (!member.starred)
          disj_starred_ = false;
        if (!disj_matched_ && !n_way_matched_ && matches(member) != member.negated) {
          disj_matched_ = true;
          d_atom_ = member.name;
        }
        return true;
      default:
        invalid(p);
    }
  }

  const char *on_body(const char *start) override {
    condition_body body = read_condition_body(start);
    if (!process_brace_body(ev_, body, d_atom_, disj_starred_, disj_matched_ && !n_way_matched_))
      return nullptr;
    if (*body.end == ';') {
      n_way_choice_ = true;
      n_way_matched_ |= disj_matched_;
      disj_matched_ = false;
      disj_starred_ = true;
      d_atom_ = {};
    }
    return body.end;
  }

  [[noreturn]] void invalid(const char *at) const {
    fatal_error("braced spec %qs is invalid at %qc", text_, *at);
  }

 private:
  bool matches(const condition_member &member) const {
    const main_sequence_state &sequence = ev_.input_sequence();
    const char *atom = member.name.data();
    const char *end_atom = atom + member.name.size();
    switch (member.test) {
      case condition_test::INPUT_SUFFIX:
        return input_suffix_matches(sequence, atom, end_atom);
      case condition_test::INPUT_LANGUAGE:
        return input_spec_matches(sequence, atom, end_atom);
      case condition_test::SWITCH:
        break;
    }
    return switch_matches(ev_.recorded_line(), ev_.switches_by_name(), atom, end_atom,
                          member.starred);
  }

  condition_host &ev_;
  const char *text_;
  bool ordered_set_ = false, disjunct_set_ = false, n_way_choice_ = false;
  bool disj_matched_ = false, n_way_matched_ = false, disj_starred_ = true;
  bool otherwise_seen_ = false;
  std::string_view d_atom_;
  std::vector<size_t> marked_;  // the switches of an ordered copy, to be given
};

}  // namespace

bool switch_matches(command_line_state &line, switch_name_index &switches, const char *atom,
                    const char *end_atom, bool starred) {
  std::string_view text(atom, size_t(end_atom - atom));
  // Only the switches that the name or the separated forms may match are
  // tested, in switch order, as a test has effects on liveness.
  std::vector<size_t> candidates = switches_named(line, switches, text, starred);
  if (!text.empty() && (text[0] == 'D' || text[0] == 'U')) {
    const std::vector<size_t> &defines = switches.separated_defines();
    size_t named = candidates.size();
    candidates.insert(candidates.end(), defines.begin(), defines.end());
    std::inplace_merge(candidates.begin(), candidates.begin() + ptrdiff_t(named), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  }
  for (size_t i : candidates) {
    if (switch_named(line, switches, i, text, starred))
      return true;
    // The separated forms of -D and -U: the name is the next argument.
    const switch_record &s = line.switches[i];
    if (s.arguments.empty() || (s.name[0] != 'D' && s.name[0] != 'U') || text.empty() ||
        text[0] != s.name[0])
      continue;
    std::string_view name = text.substr(1);
    const std::string &first = s.arguments[0];
    if (first.compare(0, name.size(), name) == 0 &&
        (starred || (s.name.size() == 1 && first.size() == name.size())) &&
        check_live_switch(line, switches, i, starred ? 1 : -1))
      return true;
  }
  return false;
}

bool check_live_switch(command_line_state &line, switch_name_index &switches, size_t index,
                       int prefix_length) {
  switch_record &s = line.switches[index];
  if (s.live_state)
    return (s.live_state & SWITCH_STATE_LIVE) &&
           !(s.live_state & (SWITCH_STATE_FALSE | SWITCH_STATE_IGNORED_FOR_GOOD));
  if (prefix_length >= 0 && prefix_length <= 1)
    return true;

  const std::string &name = s.name;
  bool cancelled = false;
  switch (name[0]) {
    case 'O':
      if (switches.later_O(index)) {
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
      cancelled = switches.later_named(opposite, index);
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

void give_switch(condition_host &ev, size_t index, bool omit_first_word) {
  switch_record &s = ev.recorded_line().switches[index];
  if (s.live_state & SWITCH_STATE_IGNORED)
    return;
  if (!omit_first_word) {
    ev.scan_text("-", 0, nullptr);
    ev.scan_text(s.name.c_str(), 1, nullptr);
  }
  for (const std::string &arg : s.arguments) {
    ev.scan_text(" ", 0, nullptr);
    if (!ev.suffix_subst()) {
      ev.scan_text(arg.c_str(), 1, nullptr);
      continue;
    }
    // The argument with its suffix replaced.
    std::string replaced = arg.substr(0, host::suffix_start(arg)) + ev.suffix_subst();
    ev.scan_text(replaced.c_str(), 1, nullptr);
  }
  ev.scan_text(" ", 0, nullptr);
  s.accepted = true;
}

const char *handle_braces(condition_host &ev, const char *p) {
  condition_nesting level(ev, p);
  condition_evaluator evaluator(ev, p);
  const char *end = scan_condition_list(p, evaluator);
  if (!end)
    return nullptr;
  if (*end != '}')
    evaluator.invalid(end);
  return end + 1;
}

const char *scan_condition_list(const char *p, condition_reader &reader) {
  for (;;) {
    condition_member member = read_member(p);
    if (!reader.on_member(member))
      return nullptr;
    const char *separator = member.separator;
    if (*separator == '&' || *separator == '|') {
      if (is_end_of_text(separator + 1))
        return separator + 1;
      p = separator + 1;
      continue;
    }
    if (*separator != ':')
      return separator;
    const char *end = reader.on_body(separator + 1);
    if (!end)
      return nullptr;
    if (*end != ';')
      return end;
    if (is_end_of_text(end + 1))
      return end + 1;
    p = end + 1;
  }
}
