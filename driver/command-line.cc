/*
 * Turns the decoded command line into the state the rest of the driver works from: switches, input
 * files, options for the assembler, linker and preprocessor, and a few flags. process_command sets
 * up the installation and its prefixes, then sends input files to record_input_file and other
 * options through the handlers, which reach the run through their context pointer. Conclusions
 * that depend on several options are drawn after that loop. Later, set_collect_kiln_options writes
 * the saved switches into an environment variable for child processes and reuses that text while
 * the counters kept here show no change.
 */
#include "driver/command-line.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "configuration.h"
#include "diagnostics/diagnostic.h"
#include "driver/child-environment.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/d-spec.h"
#include "driver/reporting.h"
#include "driver/temp-files.h"
#include "host/filename.h"
#include "host/pex-common.h"
#include "options/opts-suggest.h"

namespace {
// Whether the variable still holds the text made from the current switches.
bool collect_options_current(const command_line_state &line) {
  // Nothing made yet means a null value and so not current. The last test compares pointers, not
  // text: if the variable has since been replaced by another string, its address differs and the
  // text is made again.
  const collect_options_made &made = line.collect_options;
  return made.value && made.switches == line.switches.data() &&
         made.count == line.switches.size() && made.saved == line.switches_saved &&
         made.removals == line.switch_removals && getenv("COLLECT_KILN_OPTIONS") == made.value;
}

// The run that the handlers record into (set_option_handlers).
run_context &run_of(const cl_option_handlers *handlers) {
  // The cast relies on set_option_handlers having stored a run_context pointer in `context`; no
  // other type may be put there.
  return *static_cast<run_context *>(handlers->context);
}

command_line_state &line_of(const cl_option_handlers *handlers) {
  return command_line_handlers.command_line_of(run_of(handlers));
}
}  // namespace

// A removal followed by an addition can leave the array with the same address and size, so the
// cached variable text is checked against this count as well.
void note_switches_removed(command_line_state &line) { ++line.switch_removals; }

// `spelling` must start with its dash, which is dropped: "-o" with the one argument "x.o" becomes
// the name "o" and the argument list {"x.o"}. The name and arguments are copied, so the caller's
// strings may go away afterwards.
void save_switch(command_line_state &line, const char *spelling, size_t n_args,
                 const char *const *args, bool accepted, bool in_option_table) {
  ++line.switches_saved;
  switch_record &s = line.switches.emplace_back();
  s.name = spelling + 1;
  s.arguments.assign(args, args + n_args);
  s.accepted = accepted;
  s.in_option_table = in_option_table;
}

// Without a language, `language_name` stays unset. Entries keep command line order, which matters
// because linker options are placed in the same list as files.
void add_infile(command_line_state &line, const std::string &name, const char *language) {
  infile &f = line.infiles.emplace_back();
  f.file_name = name;
  if (language)
    f.language_name = language;
}

// True for an input that the compiler now being run should take: linker inputs are left out, as
// are files that chose a different compiler.
bool compile_input_file_p(const main_sequence_state &sequence, const infile &file) {
  return !file.is_linker_input() && file.chosen_compiler == sequence.input_file_compiler;
}

namespace {

void add_preprocessor_option(command_line_state &line, std::string_view text) {
  line.preprocessor_options.emplace_back(text);
}
void add_assembler_option(command_line_state &line, std::string_view text) {
  line.assembler_options.emplace_back(text);
}
void add_linker_option(command_line_state &line, std::string_view text) {
  line.linker_options.emplace_back(text);
}

// Calls `add` for every piece of `text` between commas, empty ones included.
template <typename F>
void for_each_comma_piece(const char *text, F add) {
  // "a,,b" gives "a", "" and "b", and an empty text gives one empty piece. The pieces are views
  // into `text`, so `add` must copy what it keeps.
  std::string_view rest = text;
  for (;;) {
    size_t comma = rest.find(',');
    // With no comma left, `comma` is npos and substr yields the whole remainder, so the last piece
    // needs no separate case.
    add(rest.substr(0, comma));
    if (comma == std::string_view::npos)
      return;
    rest.remove_prefix(comma + 1);
  }
}

// The driver's action for one of its own options; returns whether the option
// is then saved as a switch the default way, and with what acceptance.
enum class then_save { no, not_accepted, accepted };

// Returning `no` means the option is fully dealt with here, or was saved by hand in another form.
// With the other two results, driver_handle_option saves the canonical form, passing on the
// acceptance.
then_save act_on_driver_option(run_context &run, command_line_state &line,
                               const cl_decoded_option &decoded, kiln_options &options) {
  const char *arg = decoded.argument;
  switch (decoded.option_index) {
    case OPT__hash_hash_hash:
      ++line.verbose_only_flag;
      options.opt_v = 1;
      return then_save::no;
    case OPT__help:
      line.print_help_list = true;
      add_assembler_option(line, "--help");
      add_linker_option(line, "--help");
      return then_save::not_accepted;
    case OPT__help_eq:
      line.print_subprocess_help = SUBPROCESS_HELP_CLASSES;
      return then_save::not_accepted;
    case OPT__target_help:
      line.print_subprocess_help = SUBPROCESS_HELP_TARGET;
      add_assembler_option(line, "--target-help");
      add_linker_option(line, "--target-help");
      return then_save::not_accepted;
    case OPT__version:
      line.print_version = true;
      add_assembler_option(line, "--version");
      add_linker_option(line, "--version");
      return then_save::not_accepted;
    case OPT__sysroot_eq:
      line.target_system_root = arg;
      line.target_system_root_changed = true;
      return then_save::no;
    case OPT_B:
      command_line_handlers.add_b_option_prefix(run, arg);
      return then_save::accepted;
    case OPT_F:
    case OPT_L: {
      // The directory is joined to the letter, so "-L dir" and "-Ldir" both end up as the single
      // switch "Ldir" without arguments.
      std::string joined = std::string(decoded.option_index == OPT_F ? "-F" : "-L") + arg;
      save_switch(line, joined.c_str(), 0, nullptr, false, true);
      return then_save::no;
    }
    case OPT_Wa_comma:
      for_each_comma_piece(arg, [&](std::string_view piece) { add_assembler_option(line, piece); });
      return then_save::no;
    case OPT_Wp_comma:
      for_each_comma_piece(arg,
                           [&](std::string_view piece) { add_preprocessor_option(line, piece); });
      return then_save::no;
    case OPT_Wl_comma:
      // Linker options go into the input file list rather than `linker_options`, which keeps their
      // position relative to the objects and libraries around them. "-Wl,-z,now" adds two entries,
      // "-z" and "now".
      for_each_comma_piece(arg, [&](std::string_view piece) {
        add_infile(line, std::string(piece), LINKER_INPUT_LANGUAGE);
      });
      return then_save::no;
    case OPT_Xassembler:
      add_assembler_option(line, arg);
      return then_save::no;
    case OPT_Xpreprocessor:
      add_preprocessor_option(line, arg);
      return then_save::no;
    case OPT_Xlinker:
      add_infile(line, arg, LINKER_INPUT_LANGUAGE);
      return then_save::no;
    case OPT_l:
      add_infile(line, std::string("-l") + arg, LINKER_INPUT_LANGUAGE);
      return then_save::no;
    case OPT_o:
      // The output name is noted as a possible prefix whether or not -save-temps=obj has been
      // seen, since that option may come later. settle_save_temps_prefix decides after the loop; a
      // later -o replaces the name.
      line.have_o = true;
      line.save_temps_prefix = arg;
      save_switch(line, "-o", 1, &arg, false, true);
      return then_save::no;
    case OPT_x:
      if (std::strcmp(arg, "none") == 0) {
        line.spec_lang.reset();
      } else {
        // The number of inputs so far is kept so that process_command can tell whether another
        // followed. For "a.c -x c" it is 1 here and still 1 at the end, which brings the warning.
        line.spec_lang = arg;
        line.last_language_n_infiles = int(line.infiles.size());
      }
      return then_save::no;
    case OPT_save_temps:
      line.save_temps_flag = SAVE_TEMPS_CWD;
      return then_save::accepted;
    case OPT_save_temps_eq:
      if (std::strcmp(arg, "cwd") == 0)
        line.save_temps_flag = SAVE_TEMPS_CWD;
      else if (std::strcmp(arg, "obj") == 0 || std::strcmp(arg, "object") == 0)
        line.save_temps_flag = SAVE_TEMPS_OBJ;
      else {
        // The bad text is only recorded here. It makes process_command stop reading options, and
        // report_unusable_option turns it into the fatal message.
        line.unusable_option = decoded.typed_text;
        return then_save::no;
      }
      return then_save::not_accepted;
    case OPT_specs_eq:
      line.user_specs.emplace_back(arg);
      return then_save::accepted;
    case OPT_pipe:
    case OPT_static_libkiln:
    case OPT_shared_libkiln:
    case OPT_static_libqfortran:
    case OPT_static_libstdc_plus_plus:
      return then_save::accepted;
    case OPT_time_eq:
      // Close-on-exec: the children must not inherit the report.
      line.report_times_to_file.reset(std::fopen(arg, "ae"));
      if (!line.report_times_to_file)
        error("cannot open %qs for %<-time=%>: %m", arg);
      return then_save::no;
    case OPT_wrapper:
      // Leading commas are skipped; the first word is the program to run.
      if (arg[std::strspn(arg, ",")] == '\0')
        error("%<-wrapper%> names no program to run");
      return then_save::no;
    case OPT_fcompare_debug:
    case OPT_fcompare_debug_eq:
    case OPT_fcompare_debug_second:
      command_line_handlers.record_compare_debug_option(run, decoded);
      return then_save::no;
    case OPT_print_libkiln_file_name:
      // Handled as if -print-file-name=libkiln.a had been given.
      options.opt_print_file_name = "libkiln.a";
      return then_save::no;
    case OPT_dumpmachine:
      // Setting a query ends the option loop in process_command, so options after it are not read.
      line.query = immediate_query::DUMPMACHINE;
      return then_save::no;
    case OPT_dumpversion:
      line.query = immediate_query::DUMPVERSION;
      return then_save::no;
    case OPT__complete_eq:
      line.query = immediate_query::COMPLETE;
      line.completion_prefix = arg;
      return then_save::no;
    case OPT_dumpspecs:
      line.query = immediate_query::DUMPSPECS;
      return then_save::no;
    // Options whose member the option machinery has already set, and the
    // relocation choice that process_command looks for before any option
    // is handled.
    case OPT_pass_exit_codes:
    case OPT_print_file_name_eq:
    case OPT_print_prog_name_eq:
    case OPT_print_multi_lib:
    case OPT_print_multi_directory:
    case OPT_print_multi_os_directory:
    case OPT_print_multiarch:
    case OPT_print_search_dirs:
    case OPT_print_sysroot:
    case OPT_print_sysroot_headers_suffix:
    case OPT_time:
    case OPT__no_sysroot_suffix:
    case OPT_no_canonical_prefixes:
      return then_save::no;
    default:
      return then_save::not_accepted;
  }
}

// An input file argument. A text of the form FILE@OFFSET names a member at
// an offset inside an archive; FILE must exist then, else the whole text.
const char *file_to_check(const char *text) {
  // The last '@' is taken, so a file name may itself contain one. "libx.a@0x1f4" is checked as
  // "libx.a" if that file exists.
  const char *at = std::strrchr(text, '@');
  // An '@' in first place leaves no file name before it.
  if (!at || at == text)
    return text;
  const char *digits = at + 1;
  bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  if (hex)
    digits += 2;
  size_t n = std::strspn(digits, hex ? "0123456789abcdefABCDEF" : "0123456789");
  // The offset needs at least one digit and nothing after its digits: "a@0x" and "a@12b" are both
  // treated as plain file names.
  if (n == 0 || digits[n] != '\0')
    return text;
  // access needs a terminated string, and the result is returned to the caller, so the part before
  // '@' is copied into storage that outlives this function.
  const char *archive = opts_obstack.save(std::string_view(text, size_t(at - text)));
  // "-" stands for standard input, which cannot be an archive with members.
  if (std::strcmp(archive, "-") == 0 || access(archive, F_OK) != 0)
    return text;
  return archive;
}

// A missing file is reported and left out of the list, and reading goes on with the next argument.
// "-" is not looked up on disk.
void record_input_file(command_line_state &line, const char *text) {
  const char *checked = file_to_check(text);
  if (std::strcmp(checked, "-") != 0 && access(checked, F_OK) != 0) {
    perror_with_name(checked);
    return;
  }
  // The full text is recorded, not `checked`, so an offset after '@' is kept for later use. The
  // language is that of the -x in force at this point.
  add_infile(line, text, line.spec_lang ? line.spec_lang->c_str() : nullptr);
}

// -save-temps=obj: the base of the intermediate files is the -o name less
// its suffix.
void settle_save_temps_prefix(command_line_state &line) {
  // Without -save-temps=obj the -o name must not act as a prefix, so it is dropped.
  if (line.save_temps_flag != SAVE_TEMPS_OBJ || !line.save_temps_prefix) {
    line.save_temps_prefix.reset();
    return;
  }
  std::string &prefix = *line.save_temps_prefix;
  // With "-o out/foo.o" the prefix becomes "out/foo" and its length 7.
  prefix.resize(host::suffix_start(prefix));
  line.save_temps_length = prefix.size();
}

bool is_compile_only(unsigned index) { return index == OPT_c || index == OPT_S || index == OPT_E; }

}  // namespace

bool driver_handle_option(kiln_options *opts, kiln_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          unsigned location, const cl_option_handlers *handlers,
                          diagnostic_context *dc) {
  kiln_assert(kind == DIAG_UNSPECIFIED);
  kiln_assert(location == 0);
  kiln_assert(dc == global_dc);
  command_line_state &line = line_of(handlers);
  then_save save = act_on_driver_option(run_of(handlers), line, *decoded, *opts);
  if (save != then_save::no)
    save_canonical_switch(line, *decoded, save == then_save::accepted, true);
  return true;
}

// An unknown option is still saved as a switch, not accepted, so that a spec can claim it.
// "-Wno-foo" is marked as if it were in the option table; "-Wfoo" is not.
bool driver_unknown_option_callback(const cl_decoded_option *decoded,
                                    const cl_option_handlers *handlers) {
  // An unknown -Wno- option may still mean something to the compiler
  // proper, so a spec that passes -W options on accepts it.
  bool maybe_warning = std::strncmp(decoded->argument, "-Wno-", 5) == 0 &&
                       !(decoded->error_bits & BAD_NEGATIVE_FORM);
  save_canonical_switch(line_of(handlers), *decoded, false, maybe_warning);
  return false;
}

// Called for options that belong to a language and not to the driver. They are normally saved as
// switches for the compiler; those the driver rejects are reported as unrecognized, with a
// suggestion if one is found.
void driver_wrong_lang_callback(const cl_decoded_option *decoded, unsigned lang_mask,
                                const cl_option_handlers *handlers) {
  if (cl_options[decoded->option_index].driver_rejects) {
    // A suggestion is for an option typed alone, not for one with arguments.
    std::string suggestion;
    if (decoded->canonical_form_count == 1) {
      const compiler_table &compilers = command_line_handlers.compilers_of(run_of(handlers));
      suggestion = suggest_option(decoded->typed_text, compilers.option_languages());
    }
    if (suggestion.empty())
      error("unrecognized command line option %qs", decoded->typed_text);
    else
      error("unrecognized command line option %qs; did you mean %qs?", decoded->typed_text,
            suggestion.c_str());
  } else {
    save_canonical_switch(line_of(handlers), *decoded, false, true);
  }
}

// `handler_count` must match the entries filled in below. `run` is kept by address and has to
// outlive the use of the handlers.
void set_option_handlers(cl_option_handlers *handlers, run_context &run) {
  handlers->on_unknown = driver_unknown_option_callback;
  handlers->on_wrong_language = driver_wrong_lang_callback;
  handlers->handler_count = 3;
  handlers->handler_entries[0] = {driver_handle_option, CLASS_DRIVER};
  handlers->handler_entries[1] = {common_handle_option, CLASS_COMMON};
  handlers->handler_entries[2] = {target_handle_option, CLASS_TARGET};
  handlers->context = &run;
}

// Works on the decoded options alone, without any handler having run. The last valid color option
// wins: "-fdiagnostics-color=never -fdiagnostics-color" gives YES.
diagnostic_color_rule_t diagnostic_color_rule(const std::vector<cl_decoded_option> &decoded) {
  diagnostic_color_rule_t rule = DIAGNOSTICS_COLOR_AUTO;
  for (const cl_decoded_option &d : decoded) {
    if (d.error_bits)
      continue;  // reported when the option is read
    if (d.option_index == OPT_fdiagnostics_color || d.option_index == OPT_fcolor_diagnostics)
      rule = d.numeric_value ? DIAGNOSTICS_COLOR_YES : DIAGNOSTICS_COLOR_NO;
    else if (d.option_index == OPT_fdiagnostics_color_eq)
      rule = diagnostic_color_rule_t(d.numeric_value);
  }
  return rule;
}

// The first word of the canonical form is the spelling and the rest are arguments, so the count
// must be at least 1; a form of one word passes zero arguments.
void save_canonical_switch(command_line_state &line, const cl_decoded_option &decoded,
                           bool accepted, bool in_option_table) {
  save_switch(line, decoded.canonical_form[0], decoded.canonical_form_count - 1,
              &decoded.canonical_form[1], accepted, in_option_table);
}

void process_command(run_context &run, std::vector<cl_decoded_option> &decoded_options,
                     kiln_options &options, kiln_options &options_set) {
  command_line_state &line = command_line_handlers.command_line_of(run);

  // Before relocation, which may set the variable for the children.
  command_line_handlers.report_unusable_exec_prefix();
  command_line_handlers.relocate_installation(run, decoded_options, options);
  // May change the option list, so it has to come before the loops below, which index the list as
  // it stands afterwards.
  lang_specific_driver(decoded_options, &line.added_libraries);
  command_line_handlers.add_relocated_prefixes(run);
  command_line_handlers.add_environment_prefixes(run);

  cl_option_handlers handlers;
  set_option_handlers(&handlers, run);

  // Entry 0 is the program itself. This separate pass sets `have_c` before an option is handled,
  // wherever -c, -S or -E stands.
  for (size_t i = 1; i < decoded_options.size(); ++i)
    if (is_compile_only(decoded_options[i].option_index))
      line.have_c = true;

  // Room for a switch from every option and the few that specs add: the
  // array (and the switch index made from it) need not be made again.
  line.switches.reserve(line.switches.size() + decoded_options.size() + 16);
  for (size_t i = 1; i < decoded_options.size(); ++i) {
    const cl_decoded_option &decoded = decoded_options[i];
    if (decoded.option_index == OPTION_INPUT_FILE)
      record_input_file(line, decoded.argument);
    else
      read_cmdline_option(&options, &options_set, &decoded, 0, CLASS_DRIVER, &handlers, global_dc);
    // The remaining steps are skipped too, so the caller must look at `query` and
    // `unusable_option` before relying on the rest of the state.
    if (line.query != immediate_query::NONE || line.unusable_option)
      return;
  }

  // Has to follow the loop, because -o and -save-temps=obj may come in either order.
  settle_save_temps_prefix(line);
  if (line.save_temps_flag && options.opt_pipe) {
    warning(0, "-pipe ignored because -save-temps specified");
    options.opt_pipe = 0;
  }
  command_line_handlers.compare_debug_from_environment(run);
  command_line_handlers.add_standard_prefixes(run);

  // Must come before the list is cleared for help output below, since it compares the number of
  // inputs.
  if (line.spec_lang && int(line.infiles.size()) == line.last_language_n_infiles)
    warning(0, "%<-x %s%> after last input file has no effect", line.spec_lang->c_str());
  command_line_handlers.save_compare_debug_switch(run);

  // Help and version output need a compilation to run even when no file was named, so one dummy C
  // input replaces whatever was given.
  if (line.print_subprocess_help || line.print_help_list || line.print_version) {
    line.infiles.clear();
    add_infile(line, "help-dummy", "c");
  }
}

namespace {

// The value "@FILE" that stands for option text too long for one
// environment string: FILE holds the text. The text is made again only
// when the switches change (collect_options_current), so one file serves
// every command until then.
std::string collect_options_file_value(const std::string &options) {
  return "@" + write_temp_file(options);
}

}  // namespace

// Call only when `unusable_option` is set; it is dereferenced without a test.
void report_unusable_option(const command_line_state &line) {
  fatal_error("%qs is an unknown -save-temps option", line.unusable_option->c_str());
}

// The value is the list of live switches, quoted for a shell, as in '-c' '-o' 'x.o'. It is rebuilt
// only if collect_options_current finds the last one out of date.
void set_collect_kiln_options(command_line_state &line, const kiln_options &options) {
  if (collect_options_current(line)) {
    // xputenv is not called on this path, so the line it would echo under -v is printed here.
    if (options.opt_v)
      fnotice(stderr, "COLLECT_KILN_OPTIONS=%s\n", line.collect_options.value);
    return;
  }
  const std::string_view name = "COLLECT_KILN_OPTIONS=";
  std::string text(name);
  // Appends `dash` and `word` in single quotes, a quote in `word` as '\''.
  auto quoted = [&](std::string_view dash, std::string_view word) {
    text += '\'';
    text += dash;
    // Each quote in the word closes the quoted string, adds an escaped quote and opens it again:
    // it's becomes 'it'\''s'.
    for (size_t quote; (quote = word.find('\'')) != std::string_view::npos;
         word.remove_prefix(quote + 1)) {
      text += word.substr(0, quote);
      text += "'\\''";
    }
    text += word;
    text += '\'';
  };
  size_t length = text.size();
  for (const switch_record &s : line.switches) {
    // The 4 covers the dash, two quotes and the separating space; the 3 below covers a space and
    // two quotes.
    length += s.name.size() + 4;
    for (const std::string &arg : s.arguments)
      length += arg.size() + 3;
  }
  text.reserve(length);  // more only for quotes in the words
  bool first = true;
  for (const switch_record &s : line.switches) {
    if (!first)
      text += ' ';
    first = false;
    // Switches marked ignored are left out unless they are also marked to be kept for the driver.
    // The separator is already written by now, so a skipped switch leaves its space behind.
    if ((s.live_state & SWITCH_STATE_IGNORED) && !(s.live_state & SWITCH_STATE_KEEP_FOR_DRIVER))
      continue;
    quoted("-", s.name);
    for (const std::string &arg : s.arguments) {
      text += ' ';
      quoted("", arg);
    }
  }
  // The size tested includes the variable name. When it is too long, only the part after
  // "COLLECT_KILN_OPTIONS=" goes into the file and the variable becomes "@" with the file name.
  if (!host::pex_environment_string_fits(text.size()))
    text = std::string(name) + collect_options_file_value(text.substr(name.size()));
  xputenv(text, options);
  // The address is read back after xputenv, because setting the variable can move its value. These
  // fields are the ones collect_options_current compares next time.
  line.collect_options = {line.switches.data(), line.switches.size(), line.switches_saved,
                          line.switch_removals, getenv("COLLECT_KILN_OPTIONS")};
}
