// Guards that keep a run from destroying a user's file. Before anything
// runs, the outputs that the run will write are compared with its inputs,
// and the objects that -c or -S name after two inputs with each other; under
// -save-temps every intermediate file that is kept gets a name that no
// input, no -o output and no other input's intermediate file of the run has.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/file-identity.h"

struct command_line_state;
struct infile;
class switch_name_index;

// The run's inputs that name files, by the file each reaches.
using input_identities = std::map<host::file_identity, const infile *>;

// Finds out once which files the inputs of `line` are, for the guards.
input_identities identify_inputs(const command_line_state &line);

// What the guards know of one run.
struct file_guard_state {
  std::set<host::file_identity> taken_files;  // the inputs and -o outputs
  std::map<std::string, int> kept_names;      // kept name -> input that made it
  // (input, name asked for) -> name given, so that a name asked for again
  // by the same input is the same file.
  std::map<std::pair<int, std::string>, std::string> given_names;
  // Name asked for -> the N from which its "-N" names may still be free.
  std::map<std::string, int> next_numbers;
};

// The -o names of `line`, in command-line order, but for standard output
// ("-o -") and files that are not regular ("-o /dev/null"), which are never
// in the way of a user's file.
std::vector<std::string> output_file_names(const command_line_state &line);

// Reports as errors the outputs that would overwrite an input of the run and
// the inputs that would both be compiled to one file; returns whether any
// was found. The outputs are the -o names, the dependency files named by
// -MF (with -M, -MM, -MD or -MMD), -fmake-deps= and -fmake-mdeps= and, under
// -c or -S without -o, the object or assembler file named after each
// compiled input. `inputs` are the inputs of `line` identified, `switches`
// the index of its switches.
bool report_clobbered_files(const command_line_state &line, const input_identities &inputs,
                            switch_name_index &switches);

// Notes the inputs and -o outputs of the run for kept_intermediate_name
// (needed under -save-temps only).
void note_run_files(file_guard_state &guards, const command_line_state &line,
                    const input_identities &inputs);

// Under -save-temps: the name that the intermediate file STEM + SUFFIX of
// input number `input` gets. It is that name unless the name is an input or -o
// output of the run or was given to another input; then "-N" goes after the
// stem, with the smallest N from 2 that makes the name free.
std::string kept_intermediate_name(file_guard_state &guards, int input, const std::string &stem,
                                   const std::string &suffix);
