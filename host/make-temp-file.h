// Unique temporary files: the host's temporary directory, the name generator
// that creates a file exclusively from a template ending in "XXXXXX" and an
// optional suffix, and make_temp_file, which the driver calls for every
// temporary name it needs.
#pragma once

#include <string>

namespace host {

// The temporary directory, with a trailing "/": $TMPDIR when it names a
// writable directory, else "/tmp" when that is writable, else ".". Computed
// on the first call and kept for the life of the process.
const char *choose_tmpdir();

// Replaces the six "X" in front of the last `suffix_len` characters of
// `templ` and creates that file exclusively (read-write, mode 0600). Returns
// the open descriptor; on failure -1 with errno set and templ[0] set to NUL.
// A template without "XXXXXX" in that place gives -1 and is left untouched.
int mkstemps(char *templ, int suffix_len);

// Creates a new, empty file named choose_tmpdir() + "ccXXXXXX" + `suffix`
// (null counts as empty), closes it and returns its name. The caller deletes
// the file. When no file can be created the process ends with status 1.
std::string make_temp_file(const char *suffix);

}  // namespace host
