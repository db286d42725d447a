// The recorded switches by name: the spec conditions and the file guards
// find the switches a name stands for here, without comparing it with every
// switch. Each command line has one index of its switches (the run's
// context holds it).
#pragma once

#include <bitset>
#include <cstddef>
#include <string_view>
#include <vector>

#include "driver/command-line.h"

// The index of one command line's switches. Each distinct name is a group,
// found through an open hash table, with its run of switches in switch
// order; the groups are also kept sorted by name, so that a starred atom
// finds the names it begins with by a binary search. Switches saved since
// the index was made are added to it as long as the array holds them where
// it did; the index is made again when the array moved or was replaced (as
// compare-debug mode does).
class switch_name_index {
 public:
  // The index of the switches of `line`, which must outlive it.
  explicit switch_name_index(const command_line_state &line) : line_(line) {}
  switch_name_index(const switch_name_index &) = delete;
  switch_name_index &operator=(const switch_name_index &) = delete;

  // Appends the indices of the switches named `name`, or whose names begin
  // with it when `starred`: ascending for a plain name, grouped by name for
  // a starred one.
  void find(std::string_view name, bool starred, std::vector<size_t> *out);

  // Whether a switch named `name` comes after switch `i`.
  bool later_named(std::string_view name, size_t i);

  // Whether a switch whose name starts with 'O' comes after switch `i`.
  bool later_O(size_t i);

  // The switches of the separated forms of -D and -U (a name starting with
  // 'D' or 'U', with arguments), ascending.
  const std::vector<size_t> &separated_defines();

 private:
  static constexpr size_t none = size_t(-1);

  void append_run(size_t group, std::vector<size_t> *out) const;

  // The slot of `name` in the hash table: its group's, or the free one
  // where it would go.
  size_t slot_of(std::string_view name) const;

  size_t group_named(std::string_view name) const { return table_[slot_of(name)]; }
  // False when no switch name begins as `name` does: most names a spec tests
  // are ruled out so before they are hashed, as a short command line has
  // few first characters.
  bool may_begin(std::string_view name) const {
    return name.empty() || first_characters_[static_cast<unsigned char>(name[0])];
  }

  // The group of `name`, made when it is new; `*fresh` tells which.
  size_t group_for(std::string_view name, bool *fresh);

  // Sorts the groups [first, last), whose names agree in their first `depth`
  // characters, by name; `spare` has room for as many. A long command line
  // has many names with long common beginnings (-fdump-..., -Wno-...), which
  // makes comparing whole names slow: the groups are distributed by one
  // character at a time instead, down to short runs.
  void sort_by_name(size_t *first, size_t *last, size_t *spare, size_t depth);

  // Puts the groups made since the last starred lookup into `sorted_`.
  void sort_new_groups();

  void grow_table();

  // Brings the index up to the switches of the line; a lookup's first step,
  // which is nearly always to find it current.
  void refresh() {
    if (generation_ != switch_generation(line_) || data_ != line_.switches.data() ||
        count_ != line_.switches.size())
      update();
  }
  void update();

  void note_kind(const std::vector<switch_record> &switches, size_t i);

  // A switch appended after the index was made (a few, from self specs):
  // the last of its group's run.
  void add(const std::vector<switch_record> &switches, size_t i);

  void rebuild(const std::vector<switch_record> &switches);

  const command_line_state &line_;
  unsigned long generation_ = 0;
  size_t count_ = 0;
  const switch_record *data_ = nullptr;
  std::vector<std::string_view> names_;                        // per group, its name
  std::vector<size_t> table_ = std::vector<size_t>(16, none);  // per slot, a group
  std::vector<size_t> run_start_{0};  // per group, where its run starts, and the end
  std::vector<size_t> by_group_;      // the switches, group by group
  std::vector<size_t> sorted_;        // the groups by name, but for the newest
  std::vector<size_t> separated_defines_;
  std::bitset<256> first_characters_;  // of the switch names
  size_t last_O_ = 0;
  bool any_O_ = false;
};
