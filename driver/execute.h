// Running the command that the spec evaluator built: the program names are
// looked up on the program prefixes, a -wrapper goes in front, and the
// commands are echoed under -v and -###. Under -### nothing runs.
#pragma once

#include <string>

// Runs the command(s) in `spec_eval.argbuf`; 0 when all succeeded (or were
// only echoed), -1 when one failed.
int execute();

// Puts the comma-separated words of `wrapper` in front of the command.
void insert_wrapper(const std::string &wrapper);
