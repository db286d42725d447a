// The environment the driver's children inherit.
#pragma once

#include <string_view>

// Sets the environment variable of `text` ("NAME=value") for the children;
// under -v the text is first echoed on standard error.
void xputenv(std::string_view text);
