// The main sequence of the driver: from the argument vector to the exit
// status, with the per-run state that only it keeps and the small reporting
// functions that every part of the driver uses.
#pragma once

struct main_sequence_state {
  bool at_file_supplied = false;  // a response file changed the arguments
  int greatest_status = 1;        // the largest exit status of a failed child
};
extern main_sequence_state main_sequence;

// Runs the driver; returns the exit status.
int driver_main(int argc, char **argv);

// Reports "NAME: <text of errno>" as an error.
void perror_with_name(const char *name);

// perror_with_name, then deletes the temporary files and exits with 1.
[[noreturn]] void pfatal_with_name(const char *name);

// Handler of SIGINT and SIGTERM: deletes the files of both registries, then
// ends the process the way the signal would have.
void fatal_signal(int sig);
