/*
 * Colour needs a terminal descriptor; TERM can only veto it, and unset does not.
 */
#include "host/terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace host {

bool is_color_terminal(FILE *stream) {
  if (!isatty(fileno(stream)))
    return false;
  const char *term = std::getenv("TERM");
  return !(term && std::strcmp(term, "dumb") == 0);
}

}  // namespace host
