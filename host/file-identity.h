// Which file a name reaches, so that two spellings of one file (a relative
// and an absolute path, "./" and "//" in it, a symbolic or a hard link) are
// known to be the same. An existing file is known by its device and inode
// number; a name that reaches no file yet by the normalized real path that
// it would have, so that two names of one future file also compare equal.
#pragma once

#include <sys/types.h>

#include <compare>
#include <string>

namespace host {

struct file_identity {
  bool exists = false;
  dev_t device = 0;  // set when the file exists
  ino_t inode = 0;
  std::string path;  // set when it does not: the absolute, normalized path

  auto operator<=>(const file_identity &) const = default;
};

file_identity identify_file(const char *name);

// The absolute path of `name` with every existing directory resolved as
// realpath(3) does and the rest normalized by the letter ("." dropped, ".."
// taking away the component before it, repeated separators joined).
std::string normalized_real_path(const char *name);

}  // namespace host
