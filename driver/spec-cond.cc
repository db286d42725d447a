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

// The recorded switches by name, so that a condition finds the switches it
// names without comparing its name with every switch. Each distinct name is
// a group, found through an open hash table, with its run of switches in
// switch order; the groups are also kept sorted by name, so that a starred
// atom finds the names it begins with by a binary search. Switches saved
// since the index was made are added to it as long as the array holds them
// where it did; the index is made again when the array moved or was
// replaced (as compare-debug mode does).
class switch_name_index {
 public:
  // Appends the indices of the switches named `name`, or whose names begin
  // with it when `starred`: ascending for a plain name, grouped by name for
  // a starred one.
  void find(std::string_view name, bool starred, std::vector<size_t> *out) {
    refresh();
    if (!starred) {
      size_t group = group_named(name);
      if (group != none)
        append_run(group, out);
    } else if (name.empty()) {
      out->insert(out->end(), by_group_.begin(), by_group_.end());
    } else {
      sort_new_groups();
      auto first = std::lower_bound(
          sorted_.begin(), sorted_.end(), name,
          [&](size_t group, std::string_view text) { return names_[group] < text; });
      for (auto group = first; group != sorted_.end() && names_[*group].starts_with(name); ++group)
        append_run(*group, out);
    }
  }

  // Whether a switch named `name` comes after switch `i`.
  bool later_named(std::string_view name, size_t i) {
    refresh();
    size_t group = group_named(name);
    return group != none && by_group_[run_start_[group + 1] - 1] > i;
  }

  // Whether a switch whose name starts with 'O' comes after switch `i`.
  bool later_O(size_t i) {
    refresh();
    return any_O_ && last_O_ > i;
  }

  // The switches of the separated forms of -D and -U (a name starting with
  // 'D' or 'U', with arguments), ascending.
  const std::vector<size_t> &separated_defines() {
    refresh();
    return separated_defines_;
  }

 private:
  static constexpr size_t none = size_t(-1);

  void append_run(size_t group, std::vector<size_t> *out) const {
    out->insert(out->end(), by_group_.begin() + ptrdiff_t(run_start_[group]),
                by_group_.begin() + ptrdiff_t(run_start_[group + 1]));
  }

  // The slot of `name` in the hash table: its group's, or the free one
  // where it would go.
  size_t slot_of(std::string_view name) const {
    size_t mask = table_.size() - 1;
    size_t slot = std::hash<std::string_view>()(name) & mask;
    while (table_[slot] != none && names_[table_[slot]] != name)
      slot = (slot + 1) & mask;
    return slot;
  }

  size_t group_named(std::string_view name) const { return table_[slot_of(name)]; }

  // The group of `name`, made when it is new; `*fresh` tells which.
  size_t group_for(std::string_view name, bool *fresh) {
    if (2 * (names_.size() + 1) > table_.size())
      grow_table();
    size_t slot = slot_of(name);
    *fresh = table_[slot] == none;
    if (*fresh) {
      table_[slot] = names_.size();
      names_.push_back(name);
    }
    return table_[slot];
  }

  // Sorts the groups [first, last), whose names agree in their first `depth`
  // characters, by name; `spare` has room for as many. A long command line
  // has many names with long common beginnings (-fdump-..., -Wno-...), which
  // makes comparing whole names slow: the groups are distributed by one
  // character at a time instead, down to short runs.
  void sort_by_name(size_t *first, size_t *last, size_t *spare, size_t depth) {
    auto from_depth = [&](size_t group) { return names_[group].substr(depth); };
    if (last - first < 64 || depth >= 64) {
      std::sort(first, last, [&](size_t a, size_t b) { return from_depth(a) < from_depth(b); });
      return;
    }
    // Bucket 0 holds the names that end at `depth`, bucket 1 + C those with C there.
    auto bucket = [&](size_t group) {
      std::string_view rest = from_depth(group);
      return rest.empty() ? 0 : 1 + static_cast<unsigned char>(rest[0]);
    };
    size_t start[258] = {};
    for (size_t *group = first; group != last; ++group)
      ++start[bucket(*group) + 1];
    for (size_t b = 1; b < 258; ++b)
      start[b] += start[b - 1];
    size_t next[257];
    std::copy(start, start + 257, next);
    for (size_t *group = first; group != last; ++group)
      spare[next[bucket(*group)]++] = *group;
    std::copy(spare, spare + (last - first), first);
    for (size_t b = 1; b < 257; ++b)  // bucket 0 holds one name at most
      if (start[b + 1] - start[b] > 1)
        sort_by_name(first + start[b], first + start[b + 1], spare, depth + 1);
  }

  // Puts the groups made since the last starred lookup into `sorted_`.
  void sort_new_groups() {
    size_t sorted = sorted_.size();
    if (sorted == names_.size())
      return;
    for (size_t group = sorted; group < names_.size(); ++group)
      sorted_.push_back(group);
    std::vector<size_t> spare(names_.size() - sorted);
    sort_by_name(sorted_.data() + sorted, sorted_.data() + sorted_.size(), spare.data(), 0);
    auto by_name = [&](size_t a, size_t b) { return names_[a] < names_[b]; };
    std::inplace_merge(sorted_.begin(), sorted_.begin() + ptrdiff_t(sorted), sorted_.end(),
                       by_name);
  }

  void grow_table() {
    table_.assign(std::max<size_t>(16, 2 * table_.size()), none);
    for (size_t group = 0; group < names_.size(); ++group)
      table_[slot_of(names_[group])] = group;
  }

  void refresh() {
    const std::vector<switch_record> &switches = command_line.switches;
    unsigned long saved = switch_generation() - generation_;
    if (data_ == switches.data() && count_ <= switches.size() &&
        saved == switches.size() - count_) {
      // Unchanged, or the saved switches were appended in place.
      for (size_t i = count_; i < switches.size(); ++i)
        add(switches, i);
    } else {
      rebuild(switches);
    }
    generation_ = switch_generation();
    count_ = switches.size();
    data_ = switches.data();
  }

  void note_kind(const std::vector<switch_record> &switches, size_t i) {
    const std::string &name = switches[i].name;
    if (name[0] == 'O') {
      any_O_ = true;
      last_O_ = i;
    }
    if (!switches[i].arguments.empty() && (name[0] == 'D' || name[0] == 'U'))
      separated_defines_.push_back(i);
  }

  // A switch appended after the index was made (a few, from self specs):
  // the last of its group's run.
  void add(const std::vector<switch_record> &switches, size_t i) {
    bool fresh;
    size_t group = group_for(switches[i].name, &fresh);
    if (fresh)
      run_start_.push_back(run_start_.back());
    by_group_.insert(by_group_.begin() + ptrdiff_t(run_start_[group + 1]), i);
    for (size_t later = group + 1; later < run_start_.size(); ++later)
      ++run_start_[later];
    note_kind(switches, i);
  }

  void rebuild(const std::vector<switch_record> &switches) {
    names_.clear();
    sorted_.clear();
    // Room for every switch a group of its own, so that the table never grows here.
    size_t slots = 16;
    while (slots < 2 * (switches.size() + 1))
      slots *= 2;
    table_.assign(slots, none);
    names_.reserve(switches.size());
    any_O_ = false;
    separated_defines_.clear();
    std::vector<size_t> group_of(switches.size());
    for (size_t i = 0; i < switches.size(); ++i) {
      bool fresh;
      group_of[i] = group_for(switches[i].name, &fresh);
      note_kind(switches, i);
    }
    // The runs laid out one after the other, each in switch order.
    run_start_.assign(names_.size() + 1, 0);
    for (size_t group : group_of)
      ++run_start_[group + 1];
    for (size_t group = 0; group < names_.size(); ++group)
      run_start_[group + 1] += run_start_[group];
    std::vector<size_t> next(run_start_.begin(), run_start_.end() - 1);
    by_group_.resize(switches.size());
    for (size_t i = 0; i < switches.size(); ++i)
      by_group_[next[group_of[i]]++] = i;
  }

  unsigned long generation_ = 0;
  size_t count_ = 0;
  const switch_record *data_ = nullptr;
  std::vector<std::string_view> names_;                        // per group, its name
  std::vector<size_t> table_ = std::vector<size_t>(16, none);  // per slot, a group
  std::vector<size_t> run_start_{0};  // per group, where its run starts, and the end
  std::vector<size_t> by_group_;      // the switches, group by group
  std::vector<size_t> sorted_;        // the groups by name, but for the newest
  std::vector<size_t> separated_defines_;
  size_t last_O_ = 0;
  bool any_O_ = false;
};
switch_name_index switch_index;

// Puts distinct switch indices in switch order; many of them by a pass
// over the switches rather than by sorting.
void sort_switch_indices(std::vector<size_t> &indices) {
  size_t count = command_line.switches.size();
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
std::vector<size_t> switches_named(std::string_view name, bool starred) {
  std::vector<size_t> found;
  switch_index.find(name, starred, &found);
  if (starred)
    sort_switch_indices(found);
  return found;
}

// Whether the switch passes the plain test of an atom: its name is the atom
// text (or begins with it, for a starred atom) and it is live.
bool switch_named(size_t i, std::string_view atom, bool starred) {
  const std::string &name = command_line.switches[i].name;
  return name.compare(0, atom.size(), atom) == 0 && (starred || name.size() == atom.size()) &&
         check_live_switch(i, starred ? int(atom.size()) : -1);
}

// Marks the switches of one member of an ordered copy (%{a&b*}), adding
// them to `marked`, the switches that wait to be given when the copy ends.
void mark_matching_switches(std::string_view name, bool starred, std::vector<size_t> *marked) {
  for (size_t i : switches_named(name, starred))
    if (switch_named(i, name, starred) && !command_line.switches[i].marked) {
      command_line.switches[i].marked = true;
      marked->push_back(i);
    }
}

// Gives the marked switches, in switch order.
void process_marked_switches(spec_evaluator &ev, std::vector<size_t> *marked) {
  sort_switch_indices(*marked);
  for (size_t i : *marked) {
    command_line.switches[i].marked = false;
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
bool process_brace_body(spec_evaluator &ev, const condition_body &body, std::string_view atom,
                        bool starred, bool matched) {
  if (!body.terminated() || (body.substitutes && !starred))
    fatal_error("braced spec body %qs is invalid", body.start);
  if (!matched)
    return true;

  std::string text(body.start, body.end_text);
  if (!body.substitutes)
    return scan_spec_text(ev, text.c_str(), 0, nullptr) >= 0;
  for (size_t i : switches_named(atom, true)) {
    if (!check_live_switch(i, int(atom.size())))
      continue;
    std::string rest = command_line.switches[i].name.substr(atom.size());
    if (scan_spec_text(ev, text.c_str(), 0, rest.c_str()) < 0)
      return false;
    give_switch(ev, i, true);
    ev.state.suffix_subst = nullptr;
  }
  return true;
}

// The evaluation of one condition: ordered copies (%{a&b}) write their
// switches; alternatives (%{a|b:body}) and N-way choices (%{a:x;b:y;:z})
// evaluate the body of the first alternative that matches.
class condition_evaluator final : public condition_reader {
 public:
  condition_evaluator(spec_evaluator &ev, const char *text) : ev_(ev), text_(text) {}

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
        mark_matching_switches(member.name, member.starred, &marked_);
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
        if (!disj_matched_ && !n_way_matched_ && matches(ev_.sequence, member) != member.negated) {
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
  static bool matches(const main_sequence_state &sequence, const condition_member &member) {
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
    return switch_matches(atom, end_atom, member.starred);
  }

  spec_evaluator &ev_;
  const char *text_;
  bool ordered_set_ = false, disjunct_set_ = false, n_way_choice_ = false;
  bool disj_matched_ = false, n_way_matched_ = false, disj_starred_ = true;
  bool otherwise_seen_ = false;
  std::string_view d_atom_;
  std::vector<size_t> marked_;  // the switches of an ordered copy, to be given
};

}  // namespace

void find_switches_named(std::string_view name, bool starred, std::vector<size_t> *out) {
  switch_index.find(name, starred, out);
}

bool switch_matches(const char *atom, const char *end_atom, bool starred) {
  std::string_view text(atom, size_t(end_atom - atom));
  // Only the switches that the name or the separated forms may match are
  // tested, in switch order, as a test has effects on liveness.
  std::vector<size_t> candidates = switches_named(text, starred);
  if (!text.empty() && (text[0] == 'D' || text[0] == 'U')) {
    const std::vector<size_t> &defines = switch_index.separated_defines();
    size_t named = candidates.size();
    candidates.insert(candidates.end(), defines.begin(), defines.end());
    std::inplace_merge(candidates.begin(), candidates.begin() + ptrdiff_t(named), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  }
  for (size_t i : candidates) {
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

  const std::string &name = s.name;
  bool cancelled = false;
  switch (name[0]) {
    case 'O':
      if (switch_index.later_O(index)) {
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
      cancelled = switch_index.later_named(opposite, index);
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
    size_t keep =
        dot != std::string::npos && (base == std::string::npos || dot > base) ? dot : arg.size();
    std::string replaced = arg.substr(0, keep) + ev.state.suffix_subst;
    scan_spec_text(ev, replaced.c_str(), 1, nullptr);
  }
  scan_spec_text(ev, " ", 0, nullptr);
  s.accepted = true;
}

const char *handle_braces(spec_evaluator &ev, const char *p) {
  spec_nesting_level level(ev, p);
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
