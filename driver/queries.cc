/*
 * Answers requests about the driver itself by testing what was asked, printing through stdio and
 * telling the caller by a bool whether the run is over. Installation queries pair a test with a
 * printer in a table walked front to back. The help, version and -v answers share verbose(), which
 * turns an ending answer to --help or --version into a preface to further output. Immediate
 * queries follow one value of the command line; when they end the process directly, the answer
 * must be printed before the exit status is computed.
 */
#include "driver/queries.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "configuration.h"
#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/compilers.h"
#include "driver/help-text.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
#include "driver/reporting.h"
#include "driver/specs.h"
#include "host/standard-output.h"
#include "host/xmalloc.h"
#include "options/opts-suggest.h"
#include "options/opts.h"

namespace {

// Set by -v and by -###.
bool verbose(const kiln_options &options) { return options.opt_v != 0; }

// What --version prints after its first line.
constexpr const char *version_notice =
    "Copyright (C) The Kiln authors.\n"
    "Kiln comes as it is, with no warranty of any kind: not that it works, nor\n"
    "that it suits any purpose, nor that it is fit to be sold.\n"
    "\n";

constexpr const char *bug_report_heading = "\nFor bug reporting instructions, please see:\n";

// After a banner that -v asks for, the run goes on: the programs the driver
// runs write their own texts below it.
void separate_from_what_follows() {
  std::putchar('\n');
  // Text still in the stdio buffer would otherwise come out after what the child programs write to
  // the same stream.
  host::flush_standard_output();
}

void print_search_dirs(const installation &run) {
  const search_paths &paths = run.paths;
  const multilib_selection &chosen = run.multilib.selection;
  // A prefix held in kiln_exec_prefix is printed as it is; machine_suffix is appended only to the
  // built-in one.
  if (paths.kiln_exec_prefix)
    std::printf("install: %s%s\n", paths.kiln_exec_prefix->c_str(), "");
  else
    std::printf("install: %s%s\n", standard_exec_prefix, machine_suffix);
  std::printf("programs: %s\n",
              build_search_list(paths.exec_prefixes, chosen, "", false, false).c_str());
  std::printf("libraries: %s\n",
              build_search_list(paths.startfile_prefixes, chosen, "", false, true).c_str());
}

void print_file_name(const installation &run) {
  std::printf(
      "%s\n",
      find_file(run.paths, run.multilib.selection, run.options.opt_print_file_name).c_str());
}

void print_prog_name(const installation &run) {
  const char *name = run.options.opt_print_prog_name;
  std::optional<std::string> found =
      find_a_file(run.paths.exec_prefixes, run.multilib.selection, name, X_OK, false);
  // A program that is not found is still answered, with the name as given: "as" prints "as", not
  // an empty line.
  std::printf("%s\n", found ? found->c_str() : name);
}

void print_multi_lib(const installation &run) {
  print_multilib_info(run.multilib, run.specs, stdout);
}

void print_multi_directory(const installation &run) {
  // Without a chosen subdirectory the answer is ".", which still works as a path component;
  // print_multiarch gives an empty line in that case.
  std::printf("%s\n", run.multilib.selection.multilib_dir.value_or(".").c_str());
}

void print_multiarch(const installation &run) {
  std::printf("%s\n", run.multilib.selection.multiarch_dir.value_or("").c_str());
}

// Nothing at all without --sysroot=.
void print_sysroot(const installation &run) {
  const search_paths &paths = run.paths;
  // The suffix is joined with no separator, so "/opt/root" and "/v7" give "/opt/root/v7"; a suffix
  // without a system root prints nothing.
  if (run.line.target_system_root)
    std::printf("%s%s\n", run.line.target_system_root->c_str(),
                paths.target_sysroot_suffix.value_or("").c_str());
}

void print_multi_os_directory(const installation &run) {
  std::printf("%s\n", run.multilib.selection.multilib_os_dir.value_or(".").c_str());
}

void print_sysroot_headers_suffix(const installation &run) {
  const search_paths &paths = run.paths;
  // The spec text decides, not its result: an empty text ends the run with an error, while a text
  // that yielded no suffix prints an empty line.
  if (*run.specs.sysroot_hdrs_suffix_spec == '\0')
    fatal_error("not configured with sysroot headers suffix");
  std::printf("%s\n", paths.target_sysroot_hdrs_suffix.value_or("").c_str());
}

// `answer` may be called only after `asked` returned true, because the file and program printers
// use option strings that are null when their query was not given.
struct installation_query {
  bool (*asked)(const kiln_options &options);
  void (*answer)(const installation &run);
};

// In the order they are tested: only the first one asked is answered.
constexpr installation_query installation_queries[] = {
    {[](const kiln_options &o) { return o.opt_print_search_dirs != 0; }, print_search_dirs},
    // Also set by -print-libkiln-file-name.
    {[](const kiln_options &o) { return o.opt_print_file_name != nullptr; }, print_file_name},
    {[](const kiln_options &o) { return o.opt_print_prog_name != nullptr; }, print_prog_name},
    {[](const kiln_options &o) { return o.opt_print_multi_lib != 0; }, print_multi_lib},
    {[](const kiln_options &o) { return o.opt_print_multi_directory != 0; }, print_multi_directory},
    {[](const kiln_options &o) { return o.opt_print_multiarch != 0; }, print_multiarch},
    {[](const kiln_options &o) { return o.opt_print_sysroot != 0; }, print_sysroot},
    {[](const kiln_options &o) { return o.opt_print_multi_os_directory != 0; },
     print_multi_os_directory},
    {[](const kiln_options &o) { return o.opt_print_sysroot_headers_suffix != 0; },
     print_sysroot_headers_suffix},
};

}  // namespace

bool answer_installation_query(const installation &run) {
  for (const installation_query &query : installation_queries)
    if (query.asked(run.options)) {
      // Printers report nothing back, so even one that wrote no text counts as an answer:
      // -print-sysroot without --sysroot= still returns true.
      query.answer(run);
      return true;
    }
  return false;
}

void display_help(const kiln_options &options) {
  for (const help_text_row &row : driver_help_text) {
    if (row.only_without_verbose && verbose(options))
      continue;
    // Such a row is a printf format: it may hold one %s, for progname, and must double any other
    // percent sign. The remaining rows are written literally, so there a doubled sign would show
    // twice.
    if (row.names_program)
      std::printf(row.text, progname);
    else
      std::fputs(row.text, stdout);
  }
}

bool answer_help_request(const command_line_state &line, const kiln_options &options) {
  if (!line.print_help_list)
    return false;
  display_help(options);
  if (verbose(options)) {
    separate_from_what_follows();
    return false;
  }
  std::fputs(bug_report_heading, stdout);
  std::printf("%s.\n", KILN_BUGURL);
  return true;
}

bool answer_version_request(const command_line_state &line, const kiln_options &options) {
  if (!line.print_version)
    return false;
  // Nothing separates the last two strings, so a blank between them has to come from the end of
  // KILN_PKGVERSION.
  std::printf("%s %s%s\n", progname, KILN_PKGVERSION, KILN_VERSION);
  std::fputs(version_notice, stdout);
  if (verbose(options)) {
    separate_from_what_follows();
    return false;
  }
  return true;
}

bool answer_verbose_request(const command_line_state &line, const kiln_options &options) {
  if (!verbose(options))
    return false;
  // The banner goes to standard error, so it does not mix with output that the run writes to
  // standard output.
  fnotice(stderr, "Target: %s\n", spec_machine);
  fnotice(stderr, "Configured with: %s\n", KILN_CONFIGURED_WITH);
  fnotice(stderr, "Thread model: %s\n", "single");
  fnotice(stderr, "kiln version %s %s\n", KILN_VERSION, KILN_PKGVERSION);
  return line.infiles.empty();
}

void print_bug_report_instructions() {
  std::fputs(bug_report_heading, stdout);
  // The address stands alone here, whereas answer_help_request puts a full stop after it, so the
  // two outputs are not interchangeable.
  std::printf("%s\n", KILN_BUGURL);
}

bool answer_immediate_query(const command_line_state &line, spec_set &specs,
                            compiler_table &compilers, const kiln_options &options) {
  switch (line.query) {
    case immediate_query::NONE:
      return false;
    case immediate_query::DUMPMACHINE:
      std::printf("%s\n", KILN_TARGET_MACHINE);
      return true;
    case immediate_query::DUMPVERSION:
      std::printf("%s\n", KILN_VERSION);
      return true;
    case immediate_query::DUMPSPECS:
      dump_specs(specs, stdout, options);
      return true;
    case immediate_query::COMPLETE:
      // This has to precede print_completions, which takes the values of -x from the rows of this
      // table.
      compilers.reset_to_builtin();
      print_completions(compilers, line.completion_prefix.c_str());
      // Completions bypass final_exit_status, which closes standard output for the other queries,
      // so they are written out here.
      std::fflush(stdout);
      return true;
  }
  return false;
}

// With 1 as the child status, -pass-exit-codes makes no difference: the other queries give 1 after
// a reported error, else 0. Call it after printing, since final_exit_status closes standard
// output.
int immediate_answer_status(const command_line_state &line, const kiln_options &options) {
  // No child has run yet; completions are a shell's, whatever was reported.
  return line.query == immediate_query::COMPLETE ? 0 : final_exit_status(1, options);
}

void end_run_with_immediate_answer(const command_line_state &line, spec_set &specs,
                                   compiler_table &compilers, const kiln_options &options) {
  answer_immediate_query(line, specs, compilers, options);
  host::xexit(immediate_answer_status(line, options));
}

void print_completions(const compiler_table &compilers, const char *prefix) {
  // Only -x takes its values from the compiler table; for another option the empty list adds none.
  // The table is captured by reference and must outlive the callback.
  separate_values_fn languages_of_x = [&compilers](unsigned index) {
    return index == OPT_x ? compilers.language_names() : std::vector<std::string>{};
  };
  for (const std::string &word :
       complete_option(prefix, compilers.option_languages(), languages_of_x))
    std::printf("%s\n", word.c_str());
}
