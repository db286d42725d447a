// The text of --help: the driver's own options, one row of the table per
// printed piece, in the order they are printed. The table is data only;
// display_help (queries.h) prints it.
#pragma once

#include <span>

struct help_text_row {
  const char *text;
  // The text is a printf format that takes the program name.
  bool names_program = false;
  // Printed only without -v (the hint to use -v with --help).
  bool only_without_verbose = false;
};

extern const std::span<const help_text_row> driver_help_text;
