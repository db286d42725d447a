// The conventions of the host Kiln runs on: the directory and path-list
// separators, what makes a path absolute, the suffix of executable files and
// the null device. This header holds the POSIX host's rules and is the one
// place the driver asks about them; a Windows host would get its own header
// with the same names, chosen by the build.
#pragma once

#include <string_view>

namespace host {

// Separates the components of a file name; a backslash is an ordinary
// file-name character on this host.
constexpr char dir_separator = '/';
constexpr bool is_dir_separator(char c) { return c == dir_separator; }

// Separates the directories of COMPILER_PATH, LIBRARY_PATH, PATH and the
// other directory lists.
constexpr char path_separator = ':';

// Appended to a program name when it is looked for as an executable: nothing.
constexpr const char *host_executable_suffix = "";

// The file that discards what is written to it.
constexpr const char *host_bit_bucket = "/dev/null";

inline bool is_absolute_path(std::string_view path) {
  return !path.empty() && is_dir_separator(path.front());
}

}  // namespace host
