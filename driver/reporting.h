// The small reporting functions that every part of the driver uses: an
// error named after a file, the fatal form of it, and the end of the run on
// a fatal signal.
#pragma once

// Reports "NAME: <text of errno>" as an error.
void perror_with_name(const char *name);

// perror_with_name, then deletes the temporary files and exits with 1.
[[noreturn]] void pfatal_with_name(const char *name);

// Handler of SIGINT and SIGTERM: deletes the files of both registries, then
// ends the process the way the signal would have.
void fatal_signal(int sig);
