// The multilib chosen for this run: the subdirectories below each library
// prefix that hold the variant of the libraries the switches ask for. File
// lookup appends them to the search prefixes; the spec language passes them
// to the compilers and the linker.
#pragma once

#include <optional>
#include <string>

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
void assemble_multilib_specs();
