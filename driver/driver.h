// The main sequence of the driver: from the argument vector to the exit
// status. The per-run bookkeeping of the current input is in
// driver/current-input.h, the small reporting functions in
// driver/reporting.h, so that no part of the driver needs this header.
#pragma once

// Runs the driver; returns the exit status.
int driver_main(int argc, char **argv);
