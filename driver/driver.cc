#include "driver/driver.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "configuration.h"
#include "diagnostics/diagnostic.h"
#include "driver/builtin-specs.h"
#include "driver/child-environment.h"
#include "driver/command-line.h"
#include "driver/command-runner.h"
#include "driver/compare-debug.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/d-spec.h"
#include "driver/dependency-guard.h"
#include "driver/file-guards.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
#include "driver/queries.h"
#include "driver/reporting.h"
#include "driver/run-context.h"
#include "driver/spec-cond.h"
#include "driver/spec-eval.h"
#include "driver/spec-functions.h"
#include "driver/specs.h"
#include "driver/switch-index.h"
#include "driver/temp-files.h"
#include "host/argv.h"
#include "host/filename.h"
#include "host/pex-common.h"
#include "host/standard-output.h"
#include "host/xmalloc.h"
#include "options/opts-suggest.h"
#include "options/opts.h"

const command_line_handler_table command_line_handlers = {
    .command_line_of = [](run_context &run) -> command_line_state & { return run.line; },
    .compilers_of = [](run_context &run) -> const compiler_table & { return run.compilers; },
    .report_unusable_exec_prefix = report_unusable_exec_prefix,
    .relocate_installation =
        [](run_context &run, const std::vector<cl_decoded_option> &decoded,
           const kiln_options &options) { relocate_installation(run.paths, decoded, options); },
    .add_relocated_prefixes = [](run_context &run) { add_relocated_prefixes(run.paths); },
    .add_environment_prefixes = [](run_context &run) { add_environment_prefixes(run.paths); },
    .add_b_option_prefix = [](run_context &run,
                              const char *arg) { add_b_option_prefix(run.paths, arg); },
    .record_compare_debug_option =
        [](run_context &run, const cl_decoded_option &decoded) {
          record_compare_debug_option(run.compare_debug, run.line, decoded);
        },
    .compare_debug_from_environment =
        [](run_context &run) { compare_debug_from_environment(run.compare_debug); },
    .add_standard_prefixes = [](run_context &run) { add_standard_prefixes(run.paths); },
    .save_compare_debug_switch =
        [](run_context &run) { save_compare_debug_switch(run.compare_debug, run.line); },
};

namespace {
// compare-debug mode's functions, which the spec functions cannot name
// without depending on the mode.
constexpr spec_function_entry compare_debug_spec_functions[] = {
    {"compare-debug-dump-opt", compare_debug_dump_opt_spec_function},
    {"compare-debug-self-opt", compare_debug_self_opt_spec_function},
    {"compare-debug-auxbase-opt", compare_debug_auxbase_opt_spec_function},
};
}  // namespace

const std::span<const spec_function_entry> added_spec_functions = compare_debug_spec_functions;

namespace {

// A closed terminal (SIGHUP), a quit key (SIGQUIT) and a reader that went
// away (SIGPIPE, as in `kiln -v ... | head`) end the run as an interrupt
// does. A signal that the parent ignored stays ignored.
void install_signal_handlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
      std::signal(sig, fatal_signal);
  }
}

void count_error() { ++global_dc->kind_counts[DIAG_ERROR]; }

// The spec whose text is validated, how deep its conditions nest at the
// current point, and the switches it is validated against.
struct validated_spec {
  const char *name;
  const char *text;
  command_line_state &line;
  switch_name_index &switches;
  int depth = 0;
  std::vector<size_t> found;  // the switches one member names, reused
};

const char *validate_switches(const char *p, bool user, validated_spec &spec);

// Examines the nested condition list at `p`.
const char *validate_nested(const char *p, bool user, validated_spec &spec) {
  if (spec.depth == max_spec_nesting)
    spec_nested_too_deeply(spec.name, spec.text);
  ++spec.depth;
  p = validate_switches(p, user, spec);
  --spec.depth;
  return p;
}

// At a '%': examines the condition list it opens, if it opens one, and
// returns where the scan goes on.
const char *validate_at_percent(const char *p, bool user, validated_spec &spec) {
  if (p[1] == '{' || p[1] == '<')
    return validate_nested(p + 2, user, spec);
  if (p[1] == 'W' && p[2] == '{')
    return validate_nested(p + 3, user, spec);
  return p + 1;
}

// Marks as accepted every switch that one condition list tests. The
// suffix-test and starred marks, once set by a member, stay set for the
// later members of the list.
class switch_validator final : public condition_reader {
 public:
  switch_validator(bool user, validated_spec &spec) : user_(user), spec_(spec) {}

  bool on_member(const condition_member &member) override {
    suffix_ |= member.test != condition_test::SWITCH;
    starred_ |= member.starred;
    if (suffix_)
      return true;
    std::vector<size_t> &found = spec_.found;
    found.clear();
    spec_.switches.find(member.name, starred_, &found);
    for (size_t i : found) {
      switch_record &s = spec_.line.switches[i];
      if (s.in_option_table || user_)
        s.accepted = true;
    }
    return true;
  }

  // The body, up to a ';' or '}' at its own level: nested conditions are
  // examined, the rest skipped.
  const char *on_body(const char *p) override {
    for (p += std::strcspn(p, "%;}"); *p == '%'; p += std::strcspn(p, "%;}"))
      p = validate_at_percent(p, user_, spec_);
    return p;
  }

 private:
  bool user_;
  validated_spec &spec_;
  bool suffix_ = false, starred_ = false;
};

const char *validate_switches(const char *p, bool user, validated_spec &spec) {
  switch_validator validator(user, spec);
  const char *end = scan_condition_list(p, validator);
  return *end ? end + 1 : end;
}

// `name` names the spec in messages; null for a text without a name.
void validate_switches_from_spec(run_context &run, const char *name, const char *text, bool user) {
  validated_spec spec{name, text, run.line, run.switch_index, 0, {}};
  for (const char *p = text; p && (p = std::strchr(p, '%'));)
    p = validate_at_percent(p, user, spec);
}

void validate_all_switches(run_context &run) {
  for (const compiler_entry &c : run.compilers.rows)
    validate_switches_from_spec(run, c.key, c.spec_text, false);
  for (const spec_entry *entry : named_specs(run.specs))
    validate_switches_from_spec(run, std::string(entry->spec_name).c_str(), *entry->value_slot,
                                entry->from_user_file);
  validate_switches_from_spec(run, "link_command", run.specs.vars.link_command_spec, false);
}

// Reports a switch that nothing accepted, with the spelling the user
// probably meant when one is near.
void report_unrecognized_switch(const switch_record &s, unsigned compiler_languages) {
  std::string suggestion = suggest_option("-" + s.name, compiler_languages);
  if (suggestion.empty())
    error("unrecognized command line option %<-%s%>", s.name.c_str());
  else
    error("unrecognized command line option %<-%s%>; did you mean %<%s%>?", s.name.c_str(),
          suggestion.c_str());
}

// Reads a specs file; an error in it ends the run.
void read_specs_file(const specs_reading &into, const char *filename, bool main_file,
                     bool user_file) {
  if (std::optional<specs_error> error = read_specs(into, filename, main_file, user_file))
    fatal_specs_error(*error);
}

// The specs files and the specs that add switches.
void install_specs(spec_evaluator &ev) {
  spec_set &specs = ev.specs;
  const search_paths &paths = ev.paths;
  const specs_reading into{specs, ev.compilers, paths, ev.multilib, ev.options};
  std::optional<std::string> main_file =
      find_a_file(paths.startfile_prefixes, ev.multilib, "specs", R_OK, true);
  if (main_file && *main_file != "specs")
    read_specs_file(into, main_file->c_str(), true, false);
  else
    init_spec(specs, ev.options);
  std::string machine_file = std::string(standard_exec_prefix) + just_machine_suffix + "specs";
  if (access(machine_file.c_str(), R_OK) == 0)
    read_specs_file(into, machine_file.c_str(), true, false);

  for (const option_default_spec &entry : option_default_specs)
    do_option_spec(ev, entry.name, entry.spec);
  for (const char *spec : driver_self_specs)
    do_self_spec(ev, spec);

  add_machine_and_startfile_prefixes(ev);
  if (ev.line.target_system_root)
    set_spec(specs, "link", (std::string("%(sysroot_spec) ") + specs.vars.link_spec).c_str(),
             false);

  for (const std::string &name : ev.line.user_specs) {
    std::optional<std::string> found =
        find_a_file(paths.startfile_prefixes, ev.multilib, name, R_OK, true);
    read_specs_file(into, found ? found->c_str() : name.c_str(), false, true);
  }
  for (const spec_entry *entry : named_specs(specs))
    if (entry->spec_name == "self_spec")
      do_self_spec(ev, *entry->value_slot);
}

// What the linker wrapper and the LTO programs are told.
void export_driver_for_children(spec_set &specs, const command_line_state &line,
                                const search_paths &paths, const multilib_selection &multilib,
                                const char *argv0, const kiln_options &options) {
  xputenv(std::string("COLLECT_KILN=") + argv0, options);
  if (line.have_c)
    return;
  if (std::optional<std::string> lto =
          find_a_file(paths.exec_prefixes, multilib, "ltodrive", X_OK, false)) {
    set_spec(specs, "lto_wrapper", convert_white_space(*lto).c_str(), false);
    xputenv(std::string("COLLECT_LTODRIVE=") + specs.vars.lto_wrapper_spec, options);
  }
}

// The compiler of every input, and whether inputs are combined.
void choose_compilers(const compiler_table &compilers, main_sequence_state &m,
                      command_line_state &line, std::vector<bool> &explicit_linker_input) {
  for (size_t i = 0; i < line.infiles.size(); ++i) {
    infile &f = line.infiles[i];
    const char *language = f.language_name ? f.language_name->c_str() : nullptr;
    const compiler_entry *compiler =
        compilers.lookup(f.file_name.c_str(), f.file_name.size(), language);
    if (compiler && !compiler->is_combinable)
      m.combine_inputs = false;
    if (m.compilable_input_count > 0 && compiler != m.input_file_compiler &&
        f.has_compiled_language()) {
      f.chosen_compiler = compiler;
    } else if (compiler) {
      ++m.compilable_input_count;
      m.input_file_compiler = f.chosen_compiler = compiler;
    } else {
      explicit_linker_input[i] = true;
      f.chosen_compiler = nullptr;
    }
    f.is_compiled = false;
  }
}

// Each input's compiler spec, one input after the other.
void compile_inputs(spec_evaluator &ev, std::vector<bool> &explicit_linker_input) {
  main_sequence_state &m = ev.sequence;
  for (size_t i = 0; i < ev.line.infiles.size(); ++i) {
    infile &f = ev.line.infiles[i];
    m.input_file_number = int(i);
    set_input(m, f.file_name);
    if (f.is_compiled)
      continue;
    m.outfiles[i] = m.kiln_input_filename;
    const char *language = f.language_name ? f.language_name->c_str() : nullptr;
    m.input_file_compiler = ev.compilers.lookup(f.file_name.c_str(), f.file_name.size(), language,
                                                compiler_table::unknown_language::quiet);
    bool failed = false;
    if (m.input_file_compiler && spec_kind(*m.input_file_compiler) == COMPILER_NOT_INSTALLED) {
      error("%s: %s compiler not installed on this system", f.file_name.c_str(),
            marked_language(m.input_file_compiler->spec_text));
      failed = true;
    } else if (m.input_file_compiler) {
      failed = compile_with_compare_debug(ev, m.input_file_compiler->spec_text);
      f.is_compiled = true;
    } else {
      explicit_linker_input[i] = true;
    }
    if (failed) {
      delete_failure_queue();
      count_error();
    }
    clear_failure_queue();
  }
}

// The link spec. Returns whether any command ran (or was echoed).
bool link(spec_evaluator &ev, const char *argv0) {
  const search_paths &paths = ev.paths;
  int executed_before = ev.sequence.execution_count;
  spec_set &specs = ev.specs;
  if (!ev.line.have_c) {
    if (std::strcmp(specs.vars.linker_name_spec, "linkwrap") == 0 &&
        !find_a_file(paths.exec_prefixes, ev.multilib, "linkwrap", X_OK, false))
      set_spec(specs, "linker", "ld", false);
    const char *plugin_switch = "fno-use-linker-plugin";
    if (!switch_matches(ev.line, ev.switch_index, plugin_switch,
                        plugin_switch + std::strlen(plugin_switch), false)) {
      std::optional<std::string> plugin =
          find_a_file(paths.exec_prefixes, ev.multilib, KILN_LINKER_PLUGIN, R_OK, false);
      if (!plugin)
        fatal_error("-fuse-linker-plugin, but %s not found", KILN_LINKER_PLUGIN);
      set_spec(specs, "linker_plugin_file", convert_white_space(*plugin).c_str(), false);
    }
    set_spec(specs, "lto_kiln", argv0, false);
  }
  putenv_from_prefixes(paths.exec_prefixes, ev.multilib, "COMPILER_PATH", false, ev.options);
  putenv_from_prefixes(paths.startfile_prefixes, ev.multilib, "LIBRARY_PATH", true, ev.options);
  if (ev.line.print_subprocess_help == SUBPROCESS_HELP_TARGET) {
    std::printf("\nLinker options\n==============\n\n");
    std::printf("Use \"-Wl,OPTION\" to pass \"OPTION\" to the linker.\n\n");
    host::flush_standard_output();
  }
  // A failed link (a linker that dies of a signal, say) may leave a
  // half-written program that a build tool would take as up to date: the
  // -o names are deleted then, as a failed compilation's outputs are, and
  // kept once the link succeeded.
  for (const std::string &output : output_file_names(ev.line))
    record_temp_file(output.c_str(), false, true);
  if (run_spec(ev, specs.vars.link_command_spec) < 0)
    global_dc->kind_counts[DIAG_ERROR] = 1;
  else
    clear_failure_queue();
  return ev.sequence.execution_count != executed_before;
}

// Compiling every input and linking.
void compile_and_link(spec_evaluator &ev, const char *argv0) {
  main_sequence_state &m = ev.sequence;
  command_line_state &line = ev.line;
  std::vector<infile> &infiles = line.infiles;
  if (int(infiles.size()) == line.added_libraries)
    fatal_error("no input files");
  if (seen_error())
    return;

  m.outfiles.assign(infiles.size() + lang_specific_extra_outfiles, std::nullopt);
  std::vector<bool> explicit_linker_input(infiles.size(), false);
  m.combine_inputs = line.have_o || ev.options.opt_fwpa;
  choose_compilers(ev.compilers, m, line, explicit_linker_input);
  if (!m.combine_inputs && line.have_c && line.have_o && m.compilable_input_count > 1)
    fatal_error("cannot specify -o with -c, -S or -E with multiple files");
  // Nothing runs when an output would destroy an input, two inputs would
  // give one object, or a default dependency file would replace a source.
  const input_identities inputs = identify_inputs(line);
  if (report_clobbered_files(line, inputs, ev.switch_index) ||
      !check_default_dependency_files(line, inputs))
    return;
  if (line.save_temps_flag)
    note_run_files(ev.file_guards, line, inputs);

  compile_inputs(ev, explicit_linker_input);

  for (const infile &f : infiles)
    if (f.chosen_compiler || f.has_compiled_language()) {
      set_input(m, f.file_name);
      break;
    }
  if (!seen_error()) {
    m.input_file_number = int(infiles.size());
    if (lang_specific_pre_link())
      count_error();
  }

  int linker_inputs = 0;
  for (size_t i = 0; i < infiles.size(); ++i)
    if (explicit_linker_input[i] || m.outfiles[i])
      ++linker_inputs;
  bool linker_was_run = false;
  if (linker_inputs > 0 && !seen_error() && line.print_subprocess_help != SUBPROCESS_HELP_CLASSES)
    linker_was_run = link(ev, argv0);

  if (!linker_was_run && !seen_error())
    for (size_t i = 0; i < infiles.size(); ++i)
      if (explicit_linker_input[i] && !infiles[i].is_linker_input())
        warning(0, "%s: linker input file unused because linking not done",
                m.outfiles[i] ? m.outfiles[i]->c_str() : infiles[i].file_name.c_str());
}

}  // namespace

int driver_main(int argc, char **argv) {
  host::pex_open_standard_descriptors();
  // An empty argument vector still gets a program name.
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty())
    args.emplace_back("kiln");
  host::buffer_standard_output();
  progname = host::lbasename(argc > 0 ? argv[0] : "kiln");
  host::xmalloc_set_program_name(progname);

  run_context run;
  spec_evaluator &ev = run.evaluator;
  run.sequence.at_file_supplied = host::expandargv(args);
  std::vector<const char *> arg_vector;
  for (const std::string &arg : args)
    arg_vector.push_back(arg.c_str());
  arg_vector.push_back(nullptr);
  const char *argv0 = arg_vector[0];

  std::vector<cl_decoded_option> decoded =
      decode_cmdline_options_to_array(unsigned(args.size()), arg_vector.data(), CLASS_DRIVER);
  diagnostic_initialize(&run.diagnostics, 0);
  diagnostic_color_init(&run.diagnostics, diagnostic_color_rule(decoded));

  if (std::atexit(delete_temp_files) != 0)
    fatal_error("atexit failed");
  install_signal_handlers();
  assemble_multilib_specs(run.specs.vars);
  // The version spec is the version number without what follows it.
  std::string_view version = KILN_VERSION;
  run.specs.vars.compiler_version = opts_obstack.save(version.substr(0, version.find(' ')));

  process_command(run, decoded, run.options, run.options_set);
  if (run.line.unusable_option)
    report_unusable_option(run.line);
  if (answer_immediate_query(run.line, run.specs, run.compilers, run.options))
    return immediate_answer_status(run.line, run.options);
  run.compilers.reset_to_builtin();
  install_specs(ev);
  prepare_compare_debug_switches(ev);
  append_machine_suffix_to_exec_prefix(run.paths);
  validate_all_switches(run);
  set_multilib_dir(run.multilib, run.specs.vars, run.line);
  export_driver_for_children(run.specs, run.line, run.paths, run.multilib.selection, argv0,
                             run.options);

  // Looked up only once there is something to report.
  std::optional<unsigned> compiler_languages;
  for (const switch_record &s : run.line.switches) {
    if (s.accepted)
      continue;
    if (!compiler_languages)
      compiler_languages = run.compilers.option_languages();
    report_unrecognized_switch(s, *compiler_languages);
  }

  // An answer is given even after errors, but the errors decide the status.
  if (answer_installation_query({run.line, run.paths, run.multilib, run.specs.vars, run.options}) ||
      answer_help_request(run.line, run.options) || answer_version_request(run.line, run.options) ||
      answer_verbose_request(run.line, run.options))
    return final_exit_status(run.processes.greatest_status(), run.options);

  compile_and_link(ev, argv0);

  if (seen_error())
    delete_failure_queue();
  delete_temp_files();
  if (run.line.print_help_list)
    print_bug_report_instructions();
  return final_exit_status(run.processes.greatest_status(), run.options);
}
