// The multilib chosen for this run: the subdirectories below each library
// prefix that hold the variant of the libraries the switches ask for. File
// lookup appends them to the search prefixes; the spec language passes them
// to the compilers and the linker.
//
// The variants are described by the multilib specs (the `specs` that each
// function is given), which a specs file may replace:
//   multilib             "PATH ARG ARG;" entries: PATH is DIR[:OSDIR[:ARCHDIR]],
//                        an ARG is an option name without "-", or "!" and a
//                        name for an option that must not be in use
//   multilib_reuse       more entries of the same form, tried after those
//   multilib_matches     "SWITCH OPTION;" pairs: a switch implies an option
//   multilib_exclusions  "ARG ARG;" entries: when one holds, no variant is used
//   multilib_defaults    the options in force when none is given
//   multilib_options     groups of mutually exclusive names, "a/b c/d"
//   multilib_extra       names added to every line of -print-multi-lib
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct command_line_state;

struct static_spec_values;

struct multilib_selection {
  // The compiler multilib directory; unset for the top directory.
  std::optional<std::string> multilib_dir;
  // The operating system's name for the same libraries; unset for none.
  std::optional<std::string> multilib_os_dir;
  std::optional<std::string> multiarch_dir;
};

// The multilib of one run: the selection, set once before any lookup that
// uses multilib directories, and the lists worked out on the way to it. The
// run's context holds one; a test makes its own.
struct multilib_state {
  multilib_selection selection;
  // multilib_defaults as a list (default_arg), built on first need and kept.
  std::optional<std::vector<std::string>> default_options;
  // The options in use (used_arg), worked out on the first question and kept.
  std::optional<std::vector<std::string>> options_in_use;
};

// Joins the configured multilib rows into the multilib specs (before the
// command line is processed).
void assemble_multilib_specs(static_spec_values &specs);

// Whether the multilib option `option` (a name without "-") is in use: some
// switch implies it through multilib_matches, or it is a default that no
// option of its group overrides. The options in use are worked out on the
// first call and kept in `multilib`.
bool used_arg(multilib_state &multilib, const static_spec_values &specs,
              const command_line_state &line, std::string_view option);

// Whether `option` is one of multilib_defaults (built on first need, kept
// in `multilib`).
bool default_arg(multilib_state &multilib, const static_spec_values &specs,
                 std::string_view option);

// Chooses the multilib for the recorded switches of `line` and sets
// `multilib.selection`; runs once, after the specs files are read and the
// switches validated.
void set_multilib_dir(multilib_state &multilib, const static_spec_values &specs,
                      const command_line_state &line);

// The -print-multi-lib listing: one "DIR;@opt@opt" line per variant.
void print_multilib_info(multilib_state &multilib, const static_spec_values &specs, FILE *stream);
