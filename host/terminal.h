// Whether a stream is a terminal that shows colour: the host's test behind
// the "auto" choice of coloured diagnostics.
#pragma once

#include <cstdio>

namespace host {

// True when `stream` is a terminal and the terminal type (TERM) is not
// "dumb", which shows escape sequences as they are.
bool is_color_terminal(FILE *stream);

}  // namespace host
