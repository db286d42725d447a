// The D language driver: Kiln's language hook, which looks at the decoded
// command line before the driver records it and decides whether the D
// runtime and standard library (phobos, linked as "dphobos2") and its
// companion system libraries are linked. It rewrites the decoded options
// accordingly, acts on the D-specific driver options -defaultlib=, -debuglib=,
// -nophoboslib, -static-libphobos and -fonly=, and names the object file when
// several D sources are compiled together without -o.
#pragma once

#include <vector>

#include "options/opts-decode.h"

// Rewrites `decoded_options` (element 0, the program name, stays element 0),
// or leaves it untouched when D needs nothing from the link. Adds the number
// of libraries it appended to *added_libraries.
void lang_specific_driver(std::vector<cl_decoded_option> &decoded_options, int *added_libraries);

// Runs just before the link step; 0 means no error. D needs nothing there.
int lang_specific_pre_link();

// The number of extra `outfiles` slots the language wants.
inline constexpr int lang_specific_extra_outfiles = 0;
