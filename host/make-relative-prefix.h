// Relocation of a configured installation directory: when the toolchain is
// unpacked somewhere other than its configured prefix, the directory that was
// configured as PREFIX/lib/kiln/ is found relative to the directory the
// driver was started from, by climbing out of the configured bin directory
// and descending into the part that differs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The directory components of `text`, each with the separators that end it
// ("a//b/c" gives "a//", "b/", "c"); empty for the empty text.
std::vector<std::string> split_directories(std::string_view text);

// Where `prefix` lies for a driver started as `program_name` when it was
// configured to live in `bin_prefix`. A program name without a directory is
// looked for on PATH; the name is made canonical (symbolic links resolved)
// before it is compared. Unset when no relocation is needed (the program is
// in its configured place) or possible (nothing in common).
std::optional<std::string> make_relative_prefix(std::string_view program_name,
                                                std::string_view bin_prefix,
                                                std::string_view prefix);

// Like make_relative_prefix, but the program name is taken as it stands, so
// a driver reached through a symbolic link relocates to the link's place.
std::optional<std::string> make_relative_prefix_ignore_links(std::string_view program_name,
                                                             std::string_view bin_prefix,
                                                             std::string_view prefix);

}  // namespace host
