// The recorded command line: the ordered switches that specs test and pass on
// (`switches`), the ordered input files (`infiles`), the option lists for the
// preprocessor, assembler and linker, and the driver's own settings, all made
// by `process_command` from the decoded options. The driver's own options act
// here, through `driver_handle_option`. Each run has its command line, which
// the run's context holds; the option handlers reach it through the context
// that `set_option_handlers` gives them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic-color.h"
#include "driver/compilers.h"
#include "options/opts.h"

// Bits of `switch_record::live_state`, set by the spec language.
constexpr uint32_t SWITCH_STATE_LIVE = 0x01;
constexpr uint32_t SWITCH_STATE_FALSE = 0x02;
constexpr uint32_t SWITCH_STATE_IGNORED = 0x04;
constexpr uint32_t SWITCH_STATE_IGNORED_FOR_GOOD = 0x08;
constexpr uint32_t SWITCH_STATE_KEEP_FOR_DRIVER = 0x10;

struct main_sequence_state;
struct run_context;

struct switch_record {
  std::string name;                    // the spelling without its leading '-'
  std::vector<std::string> arguments;  // separate arguments, if any
  uint32_t live_state = 0;
  bool in_option_table = false;  // a built-in spec may accept it
  bool accepted = false;         // some spec or the driver wants it
  bool marked = false;           // scratch mark of the spec language
};

struct infile {
  std::string file_name;
  // The language in force from -x, LINKER_INPUT_LANGUAGE for linker input,
  // "c" for the help dummy; none when the suffix decides.
  std::optional<std::string> language_name;
  const compiler_entry *chosen_compiler = nullptr;
  bool is_compiled = false;

  // Whether the input is marked as linker input.
  bool is_linker_input() const {
    return language_name && is_linker_input_language(language_name->c_str());
  }
  // Whether the input is a file of the user's: not standard input, and not
  // an option that goes to the linker as it is (-lNAME, or a -Wl, or
  // -Xlinker word such as --gc-sections).
  bool names_a_file() const {
    return file_name != "-" && !(is_linker_input() && file_name.starts_with('-'));
  }
  // Whether the input has a language of its own, not the linker-input mark.
  bool has_compiled_language() const { return language_name && !is_linker_input(); }
};

// Where -save-temps keeps the intermediate files.
enum save_temps_mode {
  SAVE_TEMPS_NONE,
  SAVE_TEMPS_CWD,  // -save-temps, -save-temps=cwd: the current directory
  SAVE_TEMPS_OBJ,  // -save-temps=obj: beside the -o output
};

// Which help the compilers proper and the linker are asked for.
enum subprocess_help {
  SUBPROCESS_HELP_NONE,
  SUBPROCESS_HELP_TARGET,   // --target-help: the target's options, the linker's too
  SUBPROCESS_HELP_CLASSES,  // --help=: option classes, listed by the compilers; no link
};

// An option answered at once: the options up to it are read, the ones after
// it are not, and the main sequence answers it and ends the run.
enum class immediate_query {
  NONE,
  DUMPMACHINE,  // -dumpmachine: the target machine
  DUMPVERSION,  // -dumpversion: the version
  DUMPSPECS,    // -dumpspecs: the built-in specs
  COMPLETE,     // --complete=PREFIX: the completions of the prefix
};

struct file_closer {
  void operator()(FILE *stream) const { std::fclose(stream); }
};

// COLLECT_KILN_OPTIONS as last set and the switch set it was made from. A
// text of every switch is long on a long command line, and most commands
// follow one another with the same switches.
struct collect_options_made {
  const switch_record *switches = nullptr;
  size_t count = 0;
  unsigned long saved = 0;
  unsigned long removals = 0;
  const char *value = nullptr;  // what getenv gave just after
};

struct command_line_state {
  std::vector<switch_record> switches;
  std::vector<infile> infiles;
  std::vector<std::string> preprocessor_options, assembler_options, linker_options;
  std::vector<std::string> user_specs;  // -specs= files, in command-line order

  bool have_c = false;  // -c, -S or -E anywhere on the command line
  bool have_o = false;
  save_temps_mode save_temps_flag = SAVE_TEMPS_NONE;
  std::optional<std::string> save_temps_prefix;
  size_t save_temps_length = 0;
  bool print_help_list = false;
  bool print_version = false;
  subprocess_help print_subprocess_help = SUBPROCESS_HELP_NONE;
  int verbose_only_flag = 0;  // number of -### options
  std::optional<std::string> spec_lang;
  int last_language_n_infiles = -1;
  std::unique_ptr<FILE, file_closer> report_times_to_file;
  std::optional<std::string> target_system_root;
  bool target_system_root_changed = false;
  int added_libraries = 0;  // libraries the language driver added
  immediate_query query = immediate_query::NONE;
  std::string completion_prefix;  // the PREFIX of --complete=
  // An option that leaves the run nothing to do, as the user typed it (an
  // unknown -save-temps=): the reading stops there, and whoever read the
  // options reports it with report_unusable_option.
  std::optional<std::string> unusable_option;

  unsigned long switches_saved = 0;   // calls of save_switch
  unsigned long switch_removals = 0;  // calls of note_switches_removed
  collect_options_made collect_options;
};

// What recording the command line asks of the search lists and
// -fcompare-debug, in the order process_command reaches it. The main sequence
// provides the table, so that the command line depends on none of them. The
// entries that act on the run are given its context, which only the main
// sequence can see into (driver/run-context.h includes this module).
struct command_line_handler_table {
  // The command line of `run`, which its option handlers record into.
  command_line_state &(*command_line_of)(run_context &run);
  // The compiler table of `run`, whose languages a suggestion may name (still
  // empty while the command line is read).
  const compiler_table &(*compilers_of)(run_context &run);
  // Before and after the language driver rewrites the options.
  void (*report_unusable_exec_prefix)();
  void (*relocate_installation)(run_context &run, const std::vector<cl_decoded_option> &decoded,
                                const kiln_options &options);
  void (*add_relocated_prefixes)(run_context &run);
  void (*add_environment_prefixes)(run_context &run);
  // While the options are read.
  void (*add_b_option_prefix)(run_context &run, const char *arg);
  void (*record_compare_debug_option)(run_context &run, const cl_decoded_option &decoded);
  // Once all options are read.
  void (*compare_debug_from_environment)(run_context &run);
  void (*add_standard_prefixes)(run_context &run);
  void (*save_compare_debug_switch)(run_context &run);
};
extern const command_line_handler_table command_line_handlers;

// The colour of the driver's own diagnostics that the decoded options ask
// for: the last colour option decides, and without one colour is "auto".
diagnostic_color_rule_t diagnostic_color_rule(const std::vector<cl_decoded_option> &decoded);

// Records the decoded options (element 0 is the program name) into the
// run's command line, their members into `options` and `options_set`. The
// language driver may rewrite them first. An immediate query stops the
// reading.
void process_command(run_context &run, std::vector<cl_decoded_option> &decoded_options,
                     kiln_options &options, kiln_options &options_set);

// The handler of CLASS_DRIVER options; always true.
bool driver_handle_option(kiln_options *opts, kiln_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          unsigned location, const cl_option_handlers *handlers,
                          diagnostic_context *dc);

// Appends a switch named `spelling` without its first character.
void save_switch(command_line_state &line, const char *spelling, size_t n_args,
                 const char *const *args, bool accepted, bool in_option_table);

// Appends a decoded option as a switch the default way: its canonical
// elements, the first as the spelling and the others as its arguments.
void save_canonical_switch(command_line_state &line, const cl_decoded_option &decoded,
                           bool accepted, bool in_option_table);

// A number that changes whenever a switch is saved.
inline unsigned long switch_generation(const command_line_state &line) {
  return line.switches_saved;
}

// Called when switches were removed from later commands (%< and %>), which
// changes the text of COLLECT_KILN_OPTIONS.
void note_switches_removed(command_line_state &line);

void add_infile(command_line_state &line, const std::string &name, const char *language);

// Whether `file` is compiled by the current input's compiler in a combined
// run.
bool compile_input_file_p(const main_sequence_state &sequence, const infile &file);

// Ends the run with the message for `line.unusable_option`, which is set.
[[noreturn]] void report_unusable_option(const command_line_state &line);

// Sets COLLECT_KILN_OPTIONS from the switches, for the next command (shown
// under the -v of `options`).
void set_collect_kiln_options(command_line_state &line, const kiln_options &options);

bool driver_unknown_option_callback(const cl_decoded_option *decoded,
                                    const cl_option_handlers *handlers);
void driver_wrong_lang_callback(const cl_decoded_option *decoded, unsigned lang_mask,
                                const cl_option_handlers *handlers);
// The driver's handlers, which record into the command line of `run`.
void set_option_handlers(cl_option_handlers *handlers, run_context &run);
