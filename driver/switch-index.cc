#include "driver/switch-index.h"

#include <algorithm>
#include <functional>
#include <string>

#include "driver/command-line.h"

namespace {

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

}  // namespace

void find_switches_named(std::string_view name, bool starred, std::vector<size_t> *out) {
  switch_index.find(name, starred, out);
}

bool later_switch_named(std::string_view name, size_t i) {
  return switch_index.later_named(name, i);
}

bool later_O_switch(size_t i) { return switch_index.later_O(i); }

const std::vector<size_t> &separated_define_switches() { return switch_index.separated_defines(); }
