#include "driver/current-input.h"

#include "host/host-conventions.h"

void set_input(main_sequence_state &m, const std::string &name) {
  m.kiln_input_filename = name;
  size_t separator = name.find_last_of(host::dir_separator);
  m.input_basename = separator == std::string::npos ? name : name.substr(separator + 1);
  m.basename_length = m.input_basename.size();
  // A leading '.' (as in .profile) does not start a suffix.
  size_t dot = m.input_basename.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    m.basename_length = dot;
    m.input_suffix = m.input_basename.substr(dot + 1);
  } else {
    m.input_suffix.clear();
  }
}
