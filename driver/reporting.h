// The small reporting functions that every part of the driver uses: an
// error named after a file, the fatal form of it, the end of the run on a
// fatal signal, and the exit status that the reported errors give.
#pragma once

struct kiln_options;

// Reports "NAME: <text of errno>" as an error.
void perror_with_name(const char *name);

// perror_with_name, then deletes the temporary files and exits with 1.
[[noreturn]] void pfatal_with_name(const char *name);

// Handler of the signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE): ends the children, deletes the files of both registries, then
// ends the process the way the signal would have.
void fatal_signal(int sig);

// Ends the driver's own output and gives the status to exit with. Standard
// output is closed first: a failed write or close is reported as an error.
// Then 0 when no error was reported, else 1, or under the -pass-exit-codes
// of `options` `greatest_child_status`, the largest exit status of a failed
// child (1 when none failed).
int final_exit_status(int greatest_child_status, const kiln_options &options);
