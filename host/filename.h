// File-name comparison and base names with the host's rules. On this host a
// file name is compared byte for byte and only "/" separates directories.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// Orders two file names like strcmp: zero when equal, otherwise the
// difference of the first two differing bytes (as unsigned char).
int filename_cmp(const char *a, const char *b);

// Like filename_cmp, but compares at most n bytes (n = 0 gives 0).
int filename_ncmp(const char *a, const char *b, std::size_t n);

// The part of `name` after its last directory separator (all of it when it
// has none, the empty text when it ends in one); points into `name`.
const char *lbasename(const char *name);

// Where the suffix of `name` begins: at the last '.' after its last directory
// separator (a '.' that begins the base name counts too), else at its end.
std::size_t suffix_start(std::string_view name);

}  // namespace host
