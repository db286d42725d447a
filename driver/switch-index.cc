/*
 * Answers which switches carry a name, or begin with it, from arrays that it brings up to date
 * lazily. Each public lookup refreshes first, which either adds the newly saved switches one by
 * one or rebuilds everything. A name is hashed to its group number, and `run_start_` bounds that
 * group's slice of `by_group_`. The order by name is brought up to date only when a non-empty
 * starred lookup needs it. `names_` holds views, not copies, so the refresh must come before any
 * use of them.
 */
#include "driver/switch-index.h"

#include <algorithm>
#include <functional>
#include <string>

#include "driver/command-line.h"

void switch_name_index::find(std::string_view name, bool starred, std::vector<size_t> *out) {
  refresh();
  if (!may_begin(name))
    return;
  if (!starred) {
    size_t group = group_named(name);
    if (group != none)
      append_run(group, out);
  } else if (name.empty()) {
    out->insert(out->end(), by_group_.begin(), by_group_.end());
  } else {
    sort_new_groups();
    // Names sharing a beginning are adjacent in sorted order: "O" starts at the first name not
    // less than "O" and runs on through "O2" and "Os".
    auto first =
        std::lower_bound(sorted_.begin(), sorted_.end(), name,
                         [&](size_t group, std::string_view text) { return names_[group] < text; });
    for (auto group = first; group != sorted_.end() && names_[*group].starts_with(name); ++group)
      append_run(*group, out);
  }
}

bool switch_name_index::later_named(std::string_view name, size_t i) {
  refresh();
  if (!may_begin(name))
    return false;
  size_t group = group_named(name);
  // A group has at least one switch and its run ascends, so the entry just before the next run is
  // its last switch.
  return group != none && by_group_[run_start_[group + 1] - 1] > i;
}

bool switch_name_index::later_O(size_t i) {
  refresh();
  // A rebuild clears `any_O_` but leaves `last_O_` stale, so the flag must be tested first.
  return any_O_ && last_O_ > i;
}

const std::vector<size_t> &switch_name_index::separated_defines() {
  refresh();
  return separated_defines_;
}

void switch_name_index::append_run(size_t group, std::vector<size_t> *out) const {
  out->insert(out->end(), by_group_.begin() + ptrdiff_t(run_start_[group]),
              by_group_.begin() + ptrdiff_t(run_start_[group + 1]));
}

size_t switch_name_index::slot_of(std::string_view name) const {
  // The mask works because the table size is a power of two; probing ends because at least half
  // the slots stay free.
  size_t mask = table_.size() - 1;
  size_t slot = std::hash<std::string_view>()(name) & mask;
  while (table_[slot] != none && names_[table_[slot]] != name)
    slot = (slot + 1) & mask;
  return slot;
}

size_t switch_name_index::group_for(std::string_view name, bool *fresh) {
  // With 16 slots, 8 names fit; with 8 held, the next call doubles the table. This precedes
  // `slot_of`, since growing moves the slots.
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

void switch_name_index::sort_by_name(size_t *first, size_t *last, size_t *spare, size_t depth) {
  auto from_depth = [&](size_t group) { return names_[group].substr(depth); };
  // The depth limit bounds the recursion, and with it the stack taken by the two count arrays of
  // each level.
  if (last - first < 64 || depth >= 64) {
    std::sort(first, last, [&](size_t a, size_t b) { return from_depth(a) < from_depth(b); });
    return;
  }
  // Bucket 0 holds the names that end at `depth`, bucket 1 + C those with C there.
  auto bucket = [&](size_t group) {
    std::string_view rest = from_depth(group);
    return rest.empty() ? 0 : 1 + static_cast<unsigned char>(rest[0]);
  };
  // Counts go one place up, so the sums turn `start[b]` into the beginning of bucket b and
  // `start[b + 1]` into its end.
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

void switch_name_index::sort_new_groups() {
  // Groups are numbered in order of creation, so those from `sorted` on are exactly the ones not
  // yet sorted.
  size_t sorted = sorted_.size();
  if (sorted == names_.size())
    return;
  for (size_t group = sorted; group < names_.size(); ++group)
    sorted_.push_back(group);
  std::vector<size_t> spare(names_.size() - sorted);
  sort_by_name(sorted_.data() + sorted, sorted_.data() + sorted_.size(), spare.data(), 0);
  auto by_name = [&](size_t a, size_t b) { return names_[a] < names_[b]; };
  std::inplace_merge(sorted_.begin(), sorted_.begin() + ptrdiff_t(sorted), sorted_.end(), by_name);
}

void switch_name_index::grow_table() {
  table_.assign(std::max<size_t>(16, 2 * table_.size()), none);
  for (size_t group = 0; group < names_.size(); ++group)
    table_[slot_of(names_[group])] = group;
}

void switch_name_index::update() {
  const std::vector<switch_record> &switches = line_.switches;
  unsigned long saved = switch_generation(line_) - generation_;
  // With 5 switches indexed, 7 present and a generation 2 higher, switches 5 and 6 are added; a
  // generation 3 higher forces a rebuild.
  if (data_ == switches.data() && count_ <= switches.size() && saved == switches.size() - count_) {
    // Unchanged, or the saved switches were appended in place.
    for (size_t i = count_; i < switches.size(); ++i)
      add(switches, i);
  } else {
    rebuild(switches);
  }
  generation_ = switch_generation(line_);
  count_ = switches.size();
  data_ = switches.data();
}

void switch_name_index::note_kind(const std::vector<switch_record> &switches, size_t i) {
  const std::string &name = switches[i].name;
  first_characters_.set(static_cast<unsigned char>(name[0]));
  if (name[0] == 'O') {
    any_O_ = true;
    last_O_ = i;
  }
  if (!switches[i].arguments.empty() && (name[0] == 'D' || name[0] == 'U'))
    separated_defines_.push_back(i);
}

void switch_name_index::add(const std::vector<switch_record> &switches, size_t i) {
  bool fresh;
  size_t group = group_for(switches[i].name, &fresh);
  if (fresh)
    run_start_.push_back(run_start_.back());
  // `i` exceeds every index held, so the end of the run keeps it ascending. With runs {0, 2} and
  // {1}, adding 3 to the first gives 0, 2, 3, 1 and starts 0, 3, 4.
  by_group_.insert(by_group_.begin() + ptrdiff_t(run_start_[group + 1]), i);
  for (size_t later = group + 1; later < run_start_.size(); ++later)
    ++run_start_[later];
  note_kind(switches, i);
}

void switch_name_index::rebuild(const std::vector<switch_record> &switches) {
  names_.clear();
  sorted_.clear();
  // Room for every switch a group of its own, so that the table never grows here.
  size_t slots = 16;
  while (slots < 2 * (switches.size() + 1))
    slots *= 2;
  table_.assign(slots, none);
  names_.reserve(switches.size());
  any_O_ = false;
  first_characters_.reset();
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
  // Switches named D, O, D give starts 0, 2, 3 and the order 0, 2, 1. The write positions are a
  // copy, as the starts must survive.
  std::vector<size_t> next(run_start_.begin(), run_start_.end() - 1);
  by_group_.resize(switches.size());
  for (size_t i = 0; i < switches.size(); ++i)
    by_group_[next[group_of[i]]++] = i;
}
