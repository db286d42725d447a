// The canonical absolute form of a file name, as the relocation code and the
// check that an output would not overwrite its input compare them. On this
// host it is what realpath(3) says: symbolic links, "." and ".." resolved,
// letter case kept.
#pragma once

#include <string>

namespace host {

// The canonical absolute path of `name`, or `name` itself when the host
// cannot resolve it (for example because it does not exist).
std::string lrealpath(const char *name);

}  // namespace host
