// The environment the driver's children inherit.
#pragma once

#include <string_view>

struct kiln_options;

// Sets the environment variable of `text` ("NAME=value") for the children;
// under the -v of `options` the text is first echoed on standard error.
void xputenv(std::string_view text, const kiln_options &options);
