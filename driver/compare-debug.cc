#include "driver/compare-debug.h"

#include <cstdlib>
#include <cstring>

#include "driver/command-line.h"
#include "options/opts-decode.h"

compare_debug_state compare_debug_mode;

namespace {

void turn_on(const char *options) {
  compare_debug_mode.compare_debug = 1;
  compare_debug_mode.compare_debug_opt = options;
}

void turn_off() {
  compare_debug_mode.compare_debug = -1;
  compare_debug_mode.compare_debug_opt = nullptr;
  save_switch("-fcompare-debug=", 0, nullptr, false, true);
}

void save_as_spelled(const cl_decoded_option &decoded) {
  save_switch(decoded.canonical_form[0], decoded.canonical_form_count - 1,
              &decoded.canonical_form[1], false, true);
}

}  // namespace

void record_compare_debug_option(const cl_decoded_option &decoded) {
  switch (decoded.option_index) {
    case OPT_fcompare_debug:
      if (decoded.numeric_value == 0) {
        turn_off();
      } else {
        turn_on("-gtoggle");
        save_switch("-fcompare-debug=-gtoggle", 0, nullptr, false, true);
      }
      break;
    case OPT_fcompare_debug_eq:
      if (*decoded.argument == '\0') {
        turn_off();
      } else {
        turn_on(decoded.argument);
        save_as_spelled(decoded);
      }
      break;
    case OPT_fcompare_debug_second:
      compare_debug_mode.compare_debug_second = true;
      save_as_spelled(decoded);
      break;
  }
}

void compare_debug_from_environment() {
  if (compare_debug_mode.compare_debug == 0) {
    const char *value = std::getenv("KILN_COMPARE_DEBUG");
    if (value && value[0] == '-') {
      compare_debug_mode.compare_debug = 2;
      compare_debug_mode.compare_debug_opt = value;
    } else if (value && *value && std::strcmp(value, "0") != 0) {
      compare_debug_mode.compare_debug = 3;
      compare_debug_mode.compare_debug_opt = "-gtoggle";
    }
  } else if (compare_debug_mode.compare_debug < 0) {
    compare_debug_mode.compare_debug = 0;
  }
}

void save_compare_debug_switch() {
  if (compare_debug_mode.compare_debug != 2 && compare_debug_mode.compare_debug != 3)
    return;
  std::string spelling = std::string("-fcompare-debug=") + compare_debug_mode.compare_debug_opt;
  save_switch(spelling.c_str(), 0, nullptr, false, true);
  compare_debug_mode.compare_debug = 1;
}
