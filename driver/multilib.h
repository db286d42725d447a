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

struct static_spec_values;

struct multilib_selection {
  // The compiler multilib directory; unset for the top directory.
  std::optional<std::string> multilib_dir;
  // The operating system's name for the same libraries; unset for none.
  std::optional<std::string> multilib_os_dir;
  std::optional<std::string> multiarch_dir;
};

// Set once, before any lookup that uses multilib directories.
inline multilib_selection multilib;

// Joins the configured multilib rows into the multilib specs (before the
// command line is processed).
void assemble_multilib_specs(static_spec_values &specs);

// Whether the multilib option `option` (a name without "-") is in use: some
// switch implies it through multilib_matches, or it is a default that no
// option of its group overrides. The options in use are worked out on the
// first call and kept.
bool used_arg(const static_spec_values &specs, std::string_view option);

// Whether `option` is one of multilib_defaults (built on first need, kept).
bool default_arg(const static_spec_values &specs, std::string_view option);

// Chooses the multilib for the recorded switches and sets `multilib`; runs
// once, after the specs files are read and the switches validated.
void set_multilib_dir(const static_spec_values &specs);

// The -print-multi-lib listing: one "DIR;@opt@opt" line per variant.
void print_multilib_info(const static_spec_values &specs, FILE *stream);

// Forgets the selection and the working tables (for in-process tests).
void clear_multilib_selection();
