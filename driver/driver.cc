#include "driver/driver.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "diagnostics/diagnostic.h"
#include "driver/builtin-specs.h"
#include "driver/command-line.h"
#include "driver/compare-debug.h"
#include "driver/compilers.h"
#include "driver/d-spec.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
#include "driver/queries.h"
#include "driver/spec-cond.h"
#include "driver/spec-eval.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "host/argv.h"
#include "host/filename.h"
#include "host/host-conventions.h"
#include "host/pex-common.h"
#include "host/xmalloc.h"
#include "options/opts.h"

main_sequence_state main_sequence;

void perror_with_name(const char *name) { error("%s: %m", name); }

void pfatal_with_name(const char *name) {
  perror_with_name(name);
  delete_temp_files();
  host::xexit(1);
}

void fatal_signal(int sig) {
  std::signal(sig, SIG_DFL);
  // The children go too, and end before the clean-up, so that none writes
  // a file after it.
  host::pex_end_children(sig);
  delete_failure_queue();
  delete_temp_files();
  std::raise(sig);
}

void set_input(const std::string &name) {
  main_sequence_state &m = main_sequence;
  m.kiln_input_filename = name;
  size_t separator = name.find_last_of(host::dir_separator);
  m.input_basename = separator == std::string::npos ? name : name.substr(separator + 1);
  m.basename_length = m.suffixed_basename_length = m.input_basename.size();
  // A leading '.' (as in .profile) does not start a suffix.
  size_t dot = m.input_basename.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    m.basename_length = dot;
    m.input_suffix = m.input_basename.substr(dot + 1);
  } else {
    m.input_suffix.clear();
  }
  m.input_stat_set = false;
}

bool compile_input_file_p(const infile &file) {
  return (!file.language_name || (*file.language_name)[0] != '*') &&
         file.chosen_compiler == main_sequence.input_file_compiler;
}

namespace {

// The value "@FILE" that stands for option text too long for one
// environment string: FILE holds the text. Each command of a run usually
// gets the same text, so the file of the last text is used again.
std::string collect_options_file_value(const std::string &options) {
  static std::string last_options, last_value;
  if (last_value.empty() || options != last_options) {
    last_value = "@" + write_temp_file(options);
    last_options = options;
  }
  return last_value;
}

}  // namespace

void set_collect_kiln_options() {
  const std::string name = "COLLECT_KILN_OPTIONS=";
  std::string text = name;
  auto quoted = [&](const std::string &word) {
    text += '\'';
    for (char c : word)
      text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  };
  bool first = true;
  for (const switch_record &s : command_line.switches) {
    if (!first)
      text += ' ';
    first = false;
    if ((s.live_state & SWITCH_STATE_IGNORED) && !(s.live_state & SWITCH_STATE_KEEP_FOR_DRIVER))
      continue;
    quoted("-" + s.name);
    for (const std::string &arg : s.arguments) {
      text += ' ';
      quoted(arg);
    }
  }
  if (!host::pex_environment_string_fits(text.size()))
    text = name + collect_options_file_value(text.substr(name.size()));
  xputenv(text);
}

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

int exit_status() {
  if (!seen_error())
    return 0;
  return global_options.opt_pass_exit_codes ? main_sequence.greatest_status : 1;
}

bool ends_with(const char *name, size_t length, const char *key) {
  size_t key_length = std::strlen(key);
  return key_length < length && std::memcmp(name + length - key_length, key, key_length) == 0;
}

bool ends_with_ignoring_case(const char *name, size_t length, const char *key) {
  size_t key_length = std::strlen(key);
  if (key_length >= length)
    return false;
  for (size_t i = 0; i < key_length; ++i) {
    char k = key[i];
    if (k >= 'A' && k <= 'Z')
      return false;  // keys with capitals match their own case only
    char n = name[length - key_length + i];
    if (n >= 'A' && n <= 'Z')
      n = char(n - 'A' + 'a');
    if (n != k)
      return false;
  }
  return true;
}

}  // namespace

const compiler_entry *lookup_compiler(const char *name, size_t length, const char *language) {
  if (language && language[0] == '*')
    return nullptr;
  if (language) {
    for (size_t i = compilers.size(); i-- > 0;)
      if (compilers[i].key[0] == '@' && std::strcmp(compilers[i].key + 1, language) == 0)
        return &compilers[i];
    error("language %s not recognized", language);
    return nullptr;
  }
  bool standard_input = std::strcmp(name, "-") == 0;
  const compiler_entry *found = nullptr;
  for (auto matches : {ends_with, ends_with_ignoring_case}) {
    for (size_t i = compilers.size(); i-- > 0 && !found;)
      if ((standard_input && std::strcmp(compilers[i].key, "-") == 0) ||
          matches(name, length, compilers[i].key))
        found = &compilers[i];
    if (found)
      break;
  }
  if (!found)
    return nullptr;
  if (found->spec_text[0] == '@')
    return lookup_compiler(nullptr, 0, found->spec_text + 1);
  return found;
}

namespace {

bool is_atom_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("_-+=,.@", c) != nullptr);
}

const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t')
    ++p;
  return p;
}

const char *validate_switches(const char *p, bool user);

// The body of a condition: nested conditions are examined, the rest skipped.
const char *validate_body(const char *p, bool user, char *ender) {
  while (*p) {
    if (p[0] == '%' && (p[1] == '{' || p[1] == '<')) {
      p = validate_switches(p + 2, user);
    } else if (p[0] == '%' && p[1] == 'W' && p[2] == '{') {
      p = validate_switches(p + 3, user);
    } else if (*p == ';' || *p == '}') {
      *ender = *p;
      return p + 1;
    } else {
      ++p;
    }
  }
  *ender = '\0';
  return p;
}

// Marks as accepted every switch that one condition list tests.
const char *validate_switches(const char *p, bool user) {
  bool suffix = false, starred = false;  // not cleared for later members
  for (;;) {
    p = skip_blanks(p);
    if (*p == '!')
      p = skip_blanks(p + 1);
    if (*p == '.' || *p == ',') {
      suffix = true;
      ++p;
    }
    const char *atom = p;
    while (is_atom_char(*p))
      ++p;
    size_t length = size_t(p - atom);
    if (*p == '*') {
      starred = true;
      ++p;
    }
    p = skip_blanks(p);
    if (!suffix)
      for (switch_record &s : command_line.switches)
        if (s.name.compare(0, length, atom, length) == 0 && (starred || s.name.size() == length) &&
            (s.in_option_table || user))
          s.accepted = true;
    if (!*p)
      return p;
    char c = *p++;
    if ((c == '|' || c == '&') && *p)
      continue;
    if (c == ':' && *p) {
      char ender;
      p = validate_body(p, user, &ender);
      if (ender == ';' && *p)
        continue;
    }
    return p;
  }
}

void validate_switches_from_spec(const char *spec, bool user) {
  for (const char *p = spec; p && *p;) {
    if (p[0] == '%' && (p[1] == '{' || p[1] == '<'))
      p = validate_switches(p + 2, user);
    else if (p[0] == '%' && p[1] == 'W' && p[2] == '{')
      p = validate_switches(p + 3, user);
    else
      ++p;
  }
}

void validate_all_switches() {
  for (const compiler_entry &c : compilers)
    validate_switches_from_spec(c.spec_text, false);
  for (const spec_entry *entry : named_specs())
    validate_switches_from_spec(*entry->value_slot, entry->from_user_file);
  validate_switches_from_spec(spec_vars.link_command_spec, false);
}

// Steps 13 to 19: the specs files and the specs that add switches.
void install_specs() {
  std::optional<std::string> main_file = find_a_file(startfile_prefixes, "specs", R_OK, true);
  if (main_file && *main_file != "specs")
    read_specs(main_file->c_str(), true, false);
  else
    init_spec();
  std::string machine_file = std::string(standard_exec_prefix) + just_machine_suffix + "specs";
  if (access(machine_file.c_str(), R_OK) == 0)
    read_specs(machine_file.c_str(), true, false);

  for (const option_default_spec &entry : option_default_specs)
    do_option_spec(entry.name, entry.spec);
  for (const char *spec : driver_self_specs)
    do_self_spec(spec);

  add_machine_and_startfile_prefixes();
  if (command_line.target_system_root)
    set_spec("link", (std::string("%(sysroot_spec) ") + spec_vars.link_spec).c_str(), false);

  for (const std::string &name : command_line.user_specs) {
    std::optional<std::string> found = find_a_file(startfile_prefixes, name, R_OK, true);
    read_specs(found ? found->c_str() : name.c_str(), false, true);
  }
  for (const spec_entry *entry : named_specs())
    if (entry->spec_name == "self_spec")
      do_self_spec(*entry->value_slot);
}

// Steps 24 and 25: what the linker wrapper and the LTO programs are told.
void export_driver_for_children(const char *argv0) {
  xputenv(std::string("COLLECT_KILN=") + argv0);
  if (command_line.have_c)
    return;
  if (std::optional<std::string> lto = find_a_file(exec_prefixes, "ltodrive", X_OK, false)) {
    set_spec("lto_wrapper", convert_white_space(*lto).c_str(), false);
    xputenv(std::string("COLLECT_LTODRIVE=") + spec_vars.lto_wrapper_spec);
  }
}

// Step 35: the compiler of every input, and whether inputs are combined.
void choose_compilers(std::vector<bool> &explicit_linker_input) {
  main_sequence_state &m = main_sequence;
  for (size_t i = 0; i < command_line.infiles.size(); ++i) {
    infile &f = command_line.infiles[i];
    const char *language = f.language_name ? f.language_name->c_str() : nullptr;
    const compiler_entry *compiler =
        lookup_compiler(f.file_name.c_str(), f.file_name.size(), language);
    if (compiler && !compiler->is_combinable)
      m.combine_inputs = false;
    if (m.compilable_input_count > 0 && compiler != m.input_file_compiler && language &&
        language[0] != '*') {
      f.chosen_compiler = compiler;
    } else if (compiler) {
      ++m.compilable_input_count;
      m.input_file_compiler = f.chosen_compiler = compiler;
    } else {
      explicit_linker_input[i] = true;
      f.chosen_compiler = nullptr;
    }
    f.is_compiled = f.is_preprocessed = false;
  }
}

// Step 37: each input's compiler spec, one input after the other.
void compile_inputs(std::vector<bool> &explicit_linker_input) {
  main_sequence_state &m = main_sequence;
  for (size_t i = 0; i < command_line.infiles.size(); ++i) {
    infile &f = command_line.infiles[i];
    m.input_file_number = int(i);
    set_input(f.file_name);
    if (f.is_compiled)
      continue;
    m.outfiles[i] = m.kiln_input_filename;
    const char *language = f.language_name ? f.language_name->c_str() : nullptr;
    m.input_file_compiler =
        lookup_compiler(f.file_name.c_str(), f.file_name.size(), language);
    bool failed = false;
    if (m.input_file_compiler && m.input_file_compiler->spec_text[0] == '#') {
      error("%s: %s compiler not installed on this system", f.file_name.c_str(),
            m.input_file_compiler->spec_text + 1);
      failed = true;
    } else if (m.input_file_compiler) {
      failed = compile_with_compare_debug(m.input_file_compiler->spec_text);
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

// Step 41: the link spec. Returns whether any command ran (or was echoed).
bool link(const char *argv0) {
  int executed_before = main_sequence.execution_count;
  if (!command_line.have_c) {
    if (std::strcmp(spec_vars.linker_name_spec, "linkwrap") == 0 &&
        !find_a_file(exec_prefixes, "linkwrap", X_OK, false))
      set_spec("linker", "ld", false);
    const char *plugin_switch = "fno-use-linker-plugin";
    if (!switch_matches(plugin_switch, plugin_switch + std::strlen(plugin_switch), false)) {
      std::optional<std::string> plugin =
          find_a_file(exec_prefixes, KILN_LINKER_PLUGIN, R_OK, false);
      if (!plugin)
        fatal_error("-fuse-linker-plugin, but %s not found", KILN_LINKER_PLUGIN);
      set_spec("linker_plugin_file", convert_white_space(*plugin).c_str(), false);
    }
    set_spec("lto_kiln", argv0, false);
  }
  putenv_from_prefixes(exec_prefixes, "COMPILER_PATH", false);
  putenv_from_prefixes(startfile_prefixes, "LIBRARY_PATH", true);
  if (command_line.print_subprocess_help == 1) {
    std::printf("\nLinker options\n==============\n\n");
    std::printf("Use \"-Wl,OPTION\" to pass \"OPTION\" to the linker.\n\n");
    std::fflush(stdout);
  }
  if (do_spec(spec_vars.link_command_spec) < 0)
    global_dc->kind_counts[DIAG_ERROR] = 1;
  return main_sequence.execution_count != executed_before;
}

// Steps 31 to 42: compiling every input and linking.
void compile_and_link(const char *argv0) {
  main_sequence_state &m = main_sequence;
  std::vector<infile> &infiles = command_line.infiles;
  if (int(infiles.size()) == command_line.added_libraries)
    fatal_error("no input files");
  if (seen_error())
    return;

  m.outfiles.assign(infiles.size() + lang_specific_extra_outfiles, std::nullopt);
  std::vector<bool> explicit_linker_input(infiles.size(), false);
  m.combine_inputs = command_line.have_o || global_options.opt_fwpa;
  choose_compilers(explicit_linker_input);
  if (!m.combine_inputs && command_line.have_c && command_line.have_o &&
      m.compilable_input_count > 1)
    fatal_error("cannot specify -o with -c, -S or -E with multiple files");

  compile_inputs(explicit_linker_input);

  for (const infile &f : infiles)
    if (f.chosen_compiler || (f.language_name && (*f.language_name)[0] != '*')) {
      set_input(f.file_name);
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
  if (linker_inputs > 0 && !seen_error() && command_line.print_subprocess_help < 2)
    linker_was_run = link(argv0);

  if (!linker_was_run && !seen_error())
    for (size_t i = 0; i < infiles.size(); ++i)
      if (explicit_linker_input[i] &&
          !(infiles[i].language_name && (*infiles[i].language_name)[0] == '*'))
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
  progname = host::lbasename(argc > 0 ? argv[0] : "kiln");
  host::xmalloc_set_program_name(progname);

  main_sequence.at_file_supplied = host::expandargv(args);
  std::vector<const char *> arg_vector;
  for (const std::string &arg : args)
    arg_vector.push_back(arg.c_str());
  arg_vector.push_back(nullptr);
  const char *argv0 = arg_vector[0];

  init_options_struct(&global_options, &global_options_set);
  std::vector<cl_decoded_option> decoded =
      decode_cmdline_options_to_array(unsigned(args.size()), arg_vector.data(), CLASS_DRIVER);
  diagnostic_initialize(global_dc, 0);

  if (std::atexit(delete_temp_files) != 0)
    fatal_error("atexit failed");
  install_signal_handlers();
  assemble_multilib_specs();

  process_command(decoded);
  init_compilers();
  install_specs();
  prepare_compare_debug_switches();
  append_machine_suffix_to_exec_prefix();
  validate_all_switches();
  set_multilib_dir();
  export_driver_for_children(argv0);

  for (const switch_record &s : command_line.switches)
    if (!s.accepted)
      error("unrecognized command line option %<-%s%>", s.name.c_str());

  if (answer_installation_query() || answer_help_request() || answer_version_request() ||
      answer_verbose_request())
    return 0;

  compile_and_link(argv0);

  if (seen_error())
    delete_failure_queue();
  delete_temp_files();
  if (command_line.print_help_list)
    print_bug_report_instructions();
  return exit_status();
}
