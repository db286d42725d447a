/*
 * Splits an input's name into base name, stem and suffix and stores them as the current input.
 */
#include "driver/current-input.h"

#include "host/host-conventions.h"

input_name_parts split_input_name(std::string_view name) {
  size_t separator = name.find_last_of(host::dir_separator);
  std::string_view base = separator == std::string_view::npos ? name : name.substr(separator + 1);
  size_t dot = base.rfind('.');
  // For dir/a.b.d the base is a.b.d and the stem length 3; .profile has its dot at 0 and counts as
  // all stem.
  return {base, dot != std::string_view::npos && dot > 0 ? dot : base.size()};
}

void set_input(main_sequence_state &m, const std::string &name) {
  m.kiln_input_filename = name;
  input_name_parts parts = split_input_name(name);
  m.input_basename = parts.base_name;
  m.basename_length = parts.stem_length;
  m.input_suffix = parts.stem_length < parts.base_name.size()
                       ? parts.base_name.substr(parts.stem_length + 1)
                       : std::string_view();
}
