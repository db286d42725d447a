// Response files: an argument "@FILE" stands for the arguments written in
// FILE. buildargv splits such a text into arguments, expandargv replaces the
// "@" arguments of a command line by the contents of their files, and
// writeargv writes arguments in the same syntax for the programs the driver
// runs.
//
// The syntax: arguments are separated by white space (space, tab, newline,
// vertical tab, form feed, carriage return); a backslash makes the next
// character literal, also inside quotes; text between single quotes or
// between double quotes is literal and the quotes are removed; quoted and
// unquoted pieces that touch form one argument.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The arguments of `text`. An empty text, or one of white space alone,
// yields one empty argument.
std::vector<std::string> buildargv(std::string_view text);

// Replaces, from the second argument on, every argument "@FILE" whose file
// can be read by the arguments in it (none for an empty or white-space-only
// file), and expands "@" arguments read from files in turn. An argument whose
// file cannot be read stays as it is. A regular file is read up to the size
// it reports, a pipe (a FIFO, a process substitution) to its end. Returns
// true when `args` changed. The 2000th "@" argument of one call, a file that
// holds a NUL byte and a pipe that holds more than 64 MiB end the process
// with status 1 and a message that names the file.
bool expandargv(std::vector<std::string> &args);

// Writes each argument on a line of its own, so that buildargv reads the
// same arguments back. Returns 0 on success, 1 when `stream` is null or a
// write fails.
int writeargv(const std::vector<std::string> &args, FILE *stream);

}  // namespace host
