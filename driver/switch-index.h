// The recorded switches by name: the spec conditions and the file guards
// find the switches a name stands for here, without comparing it with every
// switch.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Appends the indices of the switches named `name`, or whose names begin
// with it when `starred`: ascending for a plain name, grouped by name for a
// starred one.
void find_switches_named(std::string_view name, bool starred, std::vector<size_t> *out);

// Whether a switch named `name` comes after switch `i`.
bool later_switch_named(std::string_view name, size_t i);

// Whether a switch whose name starts with 'O' comes after switch `i`.
bool later_O_switch(size_t i);

// The switches of the separated forms of -D and -U (a name starting with 'D'
// or 'U', with arguments), ascending.
const std::vector<size_t> &separated_define_switches();
