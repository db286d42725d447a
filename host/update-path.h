// Rewriting of search directories for a relocated installation. A directory
// whose text begins with the standard prefix (the configured installation
// prefix, or the relocated one once the driver has found where it really is)
// is moved under the root of its component: the directory that KILN_ROOT or
// ASMLINK_ROOT names, else the standard prefix itself. Pairs of a directory
// name and a following ".." are then removed where that directory does not
// exist, since the host could not follow such a path.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Makes `prefix` the standard prefix that update_path recognises; it starts
// as the configured installation prefix.
void set_std_prefix(std::string_view prefix);

// `path` with a leading standard prefix replaced by the root of `key` and
// unresolvable "DIR/.." pairs removed. `key` is a component name ("KILN",
// "ASMLINK": the root is $KEY_ROOT), a "$" and the name of the variable that
// holds the root, or null for no rewriting.
std::string update_path(std::string_view path, const char *key);

}  // namespace host
