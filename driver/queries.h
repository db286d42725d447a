// The driver's answers about itself: the installation queries
// (-print-search-dirs, -print-file-name=, -print-multi-lib and the other
// -print- options), --help, --version and the -v banner. The main sequence
// asks them in this order once the command line, the specs files, the
// search prefixes and the multilib are settled; each answer goes to its
// stream, and a function that returns true has ended the run (the driver
// then exits with the status that the errors reported so far give). The run's option variables (`options`) say which
// -print- query was asked and whether -v is in force.
#pragma once

struct command_line_state;
struct compiler_table;
struct kiln_options;
struct multilib_state;
struct search_paths;
struct spec_set;
struct static_spec_values;

// The immediate query of `line` (-dumpmachine, -dumpversion, -dumpspecs,
// --complete=), answered on standard output; false when none was asked.
// -dumpspecs lists `specs` (built first if need be); --complete= gives
// `compilers` the built-in rows for the -x languages.
bool answer_immediate_query(const command_line_state &line, spec_set &specs,
                            compiler_table &compilers, const kiln_options &options);

// The exit status of a run that answered its immediate query.
int immediate_answer_status(const command_line_state &line, const kiln_options &options);

// A self spec asked an immediate query: it is answered, and the run ends
// there, as it would on the command line.
[[noreturn]] void end_run_with_immediate_answer(const command_line_state &line, spec_set &specs,
                                                compiler_table &compilers,
                                                const kiln_options &options);

// The first installation query of the command line, in the fixed order of
// the queries, answered on standard output from what the run found of the
// installation; false when none was asked.
struct installation {
  const command_line_state &line;
  const search_paths &paths;
  multilib_state &multilib;         // chosen already
  const static_spec_values &specs;  // the run's spec texts
  const kiln_options &options;      // which query is asked
};
bool answer_installation_query(const installation &run);

// --help: the help text, and without -v the bug-report lines (true). With
// -v a newline follows and the run goes on, so that the programs the driver
// runs print their own help (false).
bool answer_help_request(const command_line_state &line, const kiln_options &options);

// --version: the version banner (true); with -v it is followed by a
// newline and the run goes on (false).
bool answer_version_request(const command_line_state &line, const kiln_options &options);

// -v: the target, configuration, thread model and version lines on
// standard error; true when there is no input file.
bool answer_verbose_request(const command_line_state &line, const kiln_options &options);

// The --help text on standard output.
void display_help(const kiln_options &options);

// The bug-report lines that end a -v --help run, after the other programs
// have printed their help.
void print_bug_report_instructions();

// --complete=PREFIX: every completion of the prefix, one a line, on standard
// output (the -x languages from `compilers`, which must hold its rows).
void print_completions(const compiler_table &compilers, const char *prefix);
