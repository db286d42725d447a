// Texts for signal numbers and error numbers, with the fallbacks the driver
// prints when the C library has no text of its own.
#pragma once

namespace host {

// The message for signal `number`: the C library's description of a known
// signal, "Signal N" for an unknown one (in a buffer that the next such call
// overwrites), null for a number outside the host's signal range.
const char *strsignal(int number);

// The host's text for error number `number`, or "undocumented error #N".
const char *xstrerror(int number);

}  // namespace host
