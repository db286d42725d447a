// The built-in specs: the texts Kiln is built with. They are the compiler
// table (`default_compilers`, declared with the working table in
// compilers.h), the values of the static specs and the link command, the
// target's extra specs (the PowerPC EABI boards, the GameCube- and Wii-class
// consoles among them), the driver self specs and the option default specs
// with the configure-time defaults they apply.
#pragma once

#include <vector>

#include "driver/compilers.h"
#include "driver/spec-values.h"

// The values the static specs of a run (`spec_set::vars`) start with.
extern const static_spec_values builtin_static_specs;

// A named spec of the target: its name and built-in text.
struct extra_spec {
  const char *name;
  const char *text;
};
extern const extra_spec extra_specs_1[85];

// Applied with do_self_spec, in order, after the option default specs.
extern const char *const driver_self_specs[5];

// A spec that adds a switch for a configure-time default: `spec` with
// "%(VALUE)" standing for the default named `name`.
struct option_default_spec {
  const char *name;
  const char *spec;
};
extern const option_default_spec option_default_specs[7];

// A default chosen when Kiln was configured.
struct configure_default_option {
  const char *name;
  const char *value;
};
extern const configure_default_option configure_default_options[1];

// The configured multilib description, as rows that start-up joins into the
// multilib specs: those of the first four without separators, the defaults
// with one space between them.
extern const std::vector<const char *> multilib_raw;
extern const std::vector<const char *> multilib_matches_raw;
extern const std::vector<const char *> multilib_exclusions_raw;
extern const std::vector<const char *> multilib_reuse_raw;
extern const std::vector<const char *> multilib_defaults_raw;
