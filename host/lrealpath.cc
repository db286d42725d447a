/*
 * Copies realpath's allocated result before freeing it, or returns the name unchanged when
 * resolution fails.
 */
#include "host/lrealpath.h"

#include <cstdlib>
#include <memory>

namespace host {

std::string lrealpath(const char *name) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(name, nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string(name);
}

}  // namespace host
