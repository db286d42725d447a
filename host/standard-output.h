// The end of the program's own output on standard output. The C library
// drops a buffer that it could not write and keeps only an error mark, so
// the cause of the first failure is remembered here at every flush; closing
// then tells whether everything the program wrote reached its destination.
#pragma once

namespace host {

// Gives standard output, unless it is a terminal, a buffer that holds any
// whole answer of the driver, so that what the C library writes on its own
// (and may fail to write without saying why) is written at the flushes
// below instead. Called before anything is written.
void buffer_standard_output();

// Flushes standard output; the error number of the first failed flush is
// remembered for close_standard_output.
void flush_standard_output();

// Flushes and closes standard output. Returns 0 when everything written
// reached it, else the error number of the first failure (EIO when the
// cause was lost). A standard output that was closed before the program
// started and was never written to is no failure.
int close_standard_output();

}  // namespace host
