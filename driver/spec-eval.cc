#include "driver/spec-eval.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "driver/builtin-specs.h"
#include "driver/command-line.h"
#include "driver/compare-debug.h"
#include "driver/compilers.h"
#include "driver/d-spec.h"
#include "driver/driver.h"
#include "driver/execute.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
#include "driver/spec-cond.h"
#include "driver/spec-functions.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "host/argv.h"
#include "host/filename.h"
#include "host/host-conventions.h"
#include "host/lrealpath.h"
#include "host/make-temp-file.h"
#include "options/opts.h"

spec_eval_state spec_eval;

namespace {

// One temporary name made by %g, %u, %U or %j (or %| and %m without -pipe):
// the same suffix and kind give the same name again for the whole run.
struct temp_name_entry {
  std::string name_suffix;
  bool is_unique;  // made by %u, %U or %j
  std::string file_name;
};

struct temp_name_state {
  std::deque<temp_name_entry> temp_names;  // newest last
  std::string temp_filename;               // the most recent name
};
temp_name_state temp_name_table;

void append(std::string_view text) {
  spec_eval.obstack.append(text);
  spec_eval.arg_going = true;
}

void reset_argument_flags() {
  spec_eval.delete_this_arg = 0;
  spec_eval.this_is_output_file = false;
  spec_eval.this_is_library_file = false;
  spec_eval.this_is_linker_script = false;
}

// A text that becomes exactly one argument, blanks and all.
void store_literal_argument(const std::string &text) {
  do_spec_1(text.c_str(), 1, nullptr);
  do_spec_1(" ", 0, nullptr);
}

bool is_suffix_char(char c) {
  return c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The base name of the current input, or the -save-temps=obj prefix, with
// ".gk" after it during the second compare-debug compilation.
void append_base_name(bool with_suffix) {
  const main_sequence_state &m = main_sequence;
  if (command_line.save_temps_length)
    append(std::string_view(*command_line.save_temps_prefix).substr(0, command_line.save_temps_length));
  else
    append(std::string_view(m.input_basename)
               .substr(0, with_suffix ? m.suffixed_basename_length : m.basename_length));
  if (compare_debug_mode.compare_debug < 0)
    append(".gk");
}

// Reads the suffix of a temporary-name escape at `p`, with a following "%O"
// turned into ".o"; returns the position after it.
const char *read_temp_suffix(const char *spec, const char *p, std::string *suffix) {
  const char *start = p;
  while (is_suffix_char(*p))
    ++p;
  suffix->assign(start, p);
  if (p[0] == '%' && p[1] == 'O') {
    p += 2;
    suffix->append(".o");
    if (is_suffix_char(*p))
      fatal_error("spec %qs has invalid %<%%0%c%>", spec, *p);
  }
  return p;
}

bool null_device_usable() {
  struct stat st;
  return stat(host::host_bit_bucket, &st) == 0 && !S_ISDIR(st.st_mode) &&
         access(host::host_bit_bucket, W_OK) == 0;
}

// Skips the suffix of a temporary-name escape (%| and %m under -pipe, %j
// naming the null device).
const char *skip_pipe_suffix(const char *p) {
  while (is_suffix_char(*p))
    ++p;
  if (p[0] == '%' && p[1] == 'O')
    p += 2;
  return p;
}

// %g, %u, %U, %j (and %| or %m without -pipe): a temporary file name.
const char *temp_name_escape(const char *spec, const char *p, char c) {
  if (c == 'j' && !command_line.save_temps_flag && null_device_usable()) {
    // The suffix does not belong to the null device's name.
    append(host::host_bit_bucket);
    spec_eval.delete_this_arg = 0;
    return skip_pipe_suffix(p);
  }
  std::string suffix;
  p = read_temp_suffix(spec, p, &suffix);
  if (compare_debug_mode.compare_debug < 0)
    suffix = ".gk" + suffix;

  std::string &temp_filename = temp_name_table.temp_filename;
  if (command_line.save_temps_length) {
    temp_filename =
        command_line.save_temps_prefix->substr(0, command_line.save_temps_length) + suffix;
    append(temp_filename);
    spec_eval.delete_this_arg = 0;
    return p;
  }
  const main_sequence_state &m = main_sequence;
  if (command_line.save_temps_flag) {
    std::string candidate = m.input_basename.substr(0, m.basename_length) + suffix;
    // The intermediate file must not overwrite the input itself.
    if (host::filename_cmp(candidate.c_str(), m.kiln_input_filename.c_str()) != 0 &&
        host::filename_cmp(host::lrealpath(candidate.c_str()).c_str(),
                           host::lrealpath(m.kiln_input_filename.c_str()).c_str()) != 0) {
      temp_filename = candidate;
      append(candidate);
      spec_eval.delete_this_arg = 0;
      return p;
    }
  }

  bool unique = c == 'u' || c == 'U' || c == 'j';
  temp_name_entry *entry = nullptr;
  for (auto it = temp_name_table.temp_names.rbegin(); it != temp_name_table.temp_names.rend(); ++it)
    if (it->name_suffix == suffix && it->is_unique == unique) {
      entry = &*it;
      break;
    }
  if (!entry || c == 'u' || c == 'j') {
    if (!entry)
      entry = &temp_name_table.temp_names.emplace_back(temp_name_entry{suffix, unique, ""});
    entry->file_name = host::make_temp_file(suffix.c_str());
    // Registered as soon as it exists, so that a run that stops before the
    // argument is complete (a fatal error) still deletes it.
    record_temp_file(entry->file_name.c_str(), true, false);
  }
  temp_filename = entry->file_name;
  append(entry->file_name);
  spec_eval.delete_this_arg = 1;
  return p;
}

// Writes the names into a response file and passes "@" and its name.
void create_at_file(const std::vector<std::string> &names) {
  std::string temp_file = host::make_temp_file(nullptr);
  if (!command_line.save_temps_flag)
    record_temp_file(temp_file.c_str(), true, true);
  FILE *f = std::fopen(temp_file.c_str(), "w");
  if (!f)
    fatal_error("could not open temporary response file %s", temp_file.c_str());
  if (host::writeargv(names, f) != 0) {
    std::fclose(f);
    fatal_error("could not write to temporary response file %s", temp_file.c_str());
  }
  if (std::fclose(f) != 0)
    fatal_error("could not close temporary response file %s", temp_file.c_str());
  store_arg("@" + temp_file, 0, 0);
}

// %i: the input, or every input of the current compiler when combined.
void input_escape() {
  if (!main_sequence.combine_inputs) {
    append(main_sequence.kiln_input_filename);
    return;
  }
  std::vector<std::string> names;
  for (infile &f : command_line.infiles)
    if (compile_input_file_p(f)) {
      f.is_compiled = true;
      if (main_sequence.at_file_supplied)
        names.push_back(f.file_name);
      else
        store_arg(f.file_name, 0, 0);
    }
  if (main_sequence.at_file_supplied)
    create_at_file(names);
}

// %D: -L for every startfile directory that exists and is not searched by
// the linker anyway.
void library_directories_escape() {
  for_each_path(startfile_prefixes, true, [](const std::string &dir) -> std::optional<std::string> {
    if (is_directory(dir, true)) {
      std::string option = "-L" + dir;
      if (option.size() > 2 && host::is_dir_separator(option.back()))
        option.pop_back();
      store_literal_argument(option);
    }
    return std::nullopt;
  });
}

// %I: the options that tell the compiler proper where headers are.
void include_options_escape() {
  const multilib_selection &ml = multilib;
  if (ml.multilib_dir) {
    store_literal_argument("-imultilib");
    store_literal_argument(*ml.multilib_dir);
  }
  if (ml.multiarch_dir) {
    store_literal_argument("-imultiarch");
    store_literal_argument(*ml.multiarch_dir);
  }
  if (kiln_exec_prefix) {
    store_literal_argument("-iprefix");
    store_literal_argument(*kiln_exec_prefix);
  }
  if (command_line.target_system_root_changed ||
      (command_line.target_system_root && target_sysroot_hdrs_suffix)) {
    store_literal_argument("-isysroot");
    store_literal_argument(command_line.target_system_root.value_or("") +
                           target_sysroot_hdrs_suffix.value_or(""));
  }
  std::string fixed = "include-fixed";
  if (*spec_vars.sysroot_hdrs_suffix_spec && ml.multilib_dir)
    fixed += "/" + *ml.multilib_dir;
  for (const std::string &subdir : {std::string("include"), fixed})
    for_each_path(include_prefixes, false, [&](const std::string &dir) -> std::optional<std::string> {
      std::string candidate = dir + subdir;
      if (is_directory(candidate, true)) {
        store_literal_argument("-isystem");
        store_literal_argument(candidate);
      }
      return std::nullopt;
    });
}

// %< and %>: the switches named by the pattern are no longer given.
const char *remove_switches_escape(const char *p, bool keep_for_driver) {
  const char *start = p;
  while (*p && *p != ' ' && *p != '\t')
    ++p;
  std::string_view pattern(start, size_t(p - start));
  bool prefix = !pattern.empty() && pattern.back() == '*';
  if (prefix)
    pattern.remove_suffix(1);
  for (switch_record &s : command_line.switches) {
    std::string_view name = s.name;
    if (prefix ? name.substr(0, pattern.size()) != pattern : name != pattern)
      continue;
    s.live_state |= SWITCH_STATE_IGNORED;
    if (keep_for_driver)
      s.live_state |= SWITCH_STATE_KEEP_FOR_DRIVER;
    if (s.in_option_table)
      s.accepted = true;
  }
  return p;
}

// %x{OPTION}: an option for the linker, added once. An unclosed brace takes
// the rest of the spec. Returns null when the option was there already.
const char *linker_option_escape(const char *spec, const char *p) {
  if (*p != '{')
    fatal_error("spec %qs has invalid %<%%x%c%>", spec, *p);
  const char *start = ++p;
  while (*p && *p != '}')
    ++p;
  std::string option(start, p);
  if (*p)
    ++p;
  for (const std::string &existing : command_line.linker_options)
    if (existing == option)
      return nullptr;
  command_line.linker_options.push_back(option);
  return p;
}

// A newline: runs the command collected so far, unless it ends in "|" under
// -pipe, when the next line joins it in a pipeline.
int end_of_command_line() {
  end_going_arg();
  std::vector<std::string> &argbuf = spec_eval.argbuf;
  if (!argbuf.empty() && argbuf.back() == "|") {
    if (global_options.opt_pipe)
      return 0;  // the next line joins this one in a pipeline
    argbuf.pop_back();
  }
  set_collect_kiln_options();
  if (!argbuf.empty())
    if (int value = execute())
      return value;
  argbuf.clear();
  spec_eval.arg_going = false;
  reset_argument_flags();
  return 0;
}

// Evaluates a named spec in place; a non-zero result stops the caller.
int evaluate_named(const char *text) { return text ? do_spec_1(text, 0, nullptr) : 0; }

const char *rest_of_line(const char *p, std::string *text) {
  const char *start = p;
  while (*p && *p != '\n')
    ++p;
  text->assign(start, p);
  return p;
}

}  // namespace

const char *current_temp_filename() { return temp_name_table.temp_filename.c_str(); }

void forget_temp_names() { temp_name_table = temp_name_state{}; }

void store_arg(const std::string &arg, int delete_always, int delete_failure) {
  spec_eval.argbuf.push_back(arg);
  if (!delete_always && !delete_failure)
    return;
  std::string file = arg;
  size_t equals = arg.rfind('=');
  if (arg[0] == '-' && equals != std::string::npos)
    file = arg.substr(equals + 1);
  record_temp_file(file.c_str(), delete_always, delete_failure);
}

void end_going_arg() {
  if (!spec_eval.arg_going)
    return;
  std::string text = std::move(spec_eval.obstack);
  spec_eval.obstack.clear();
  spec_eval.arg_going = false;
  if (spec_eval.this_is_library_file)
    text = find_file(text.c_str());
  if (spec_eval.this_is_linker_script) {
    std::optional<std::string> script = find_a_file(startfile_prefixes, text.c_str(), R_OK, true);
    if (!script) {
      error("unable to locate default linker script %qs in the library search paths",
            text.c_str());
      return;
    }
    store_arg("--script", 0, 0);
    text = *script;
  }
  store_arg(text, spec_eval.delete_this_arg, spec_eval.this_is_output_file);
  if (spec_eval.this_is_output_file) {
    size_t slot = size_t(main_sequence.input_file_number);
    if (slot < main_sequence.outfiles.size())
      main_sequence.outfiles[slot] = text;
  }
}

int do_spec(const char *spec) {
  int value = do_spec_2(spec);
  if (value != 0)
    return value;
  std::vector<std::string> &argbuf = spec_eval.argbuf;
  if (!argbuf.empty() && argbuf.back() == "|")
    argbuf.pop_back();
  set_collect_kiln_options();
  return argbuf.empty() ? 0 : execute();
}

int do_spec_2(const char *spec) {
  spec_eval.argbuf.clear();
  spec_eval.obstack.clear();
  spec_eval.arg_going = false;
  reset_argument_flags();
  spec_eval.suffix_subst = nullptr;
  int result = do_spec_1(spec, 0, nullptr);
  end_going_arg();
  return result;
}

int do_spec_1(const char *spec, int inswitch, const char *soft_matched_part) {
  const char *p = spec;
  if (inswitch && !*p)
    spec_eval.arg_going = true;
  while (char c = *p++) {
    if (inswitch) {
      append(std::string_view(&c, 1));
      continue;
    }
    switch (c) {
      case '\n':
        // A line end would run a command, which the arguments of a spec
        // function must never do.
        if (spec_eval.processing_spec_function)
          fatal_error("spec function arguments %qs contain a newline", spec);
        if (int value = end_of_command_line())
          return value;
        break;
      case '|':
        end_going_arg();
        append("|");
        break;
      case ' ':
      case '\t':
        end_going_arg();
        reset_argument_flags();
        break;
      case '\\':
        // A backslash at the very end of a spec quotes nothing.
        if (*p)
          append(std::string_view(p++, 1));
        break;
      case '%':
        switch (c = *p++) {
          case '\0':
            fatal_error("spec %qs invalid", spec);
          case 'b':
            append_base_name(false);
            break;
          case 'B':
            append_base_name(true);
            break;
          case 'd':
            spec_eval.delete_this_arg = 2;
            break;
          case 'D':
            library_directories_escape();
            break;
          case 'e': {
            std::string text;
            p = rest_of_line(p, &text);
            error("%s", text.c_str());
            return -1;
          }
          case 'n': {
            std::string text;
            p = rest_of_line(p, &text);
            inform(0, "%s", text.c_str());
            if (*p)
              ++p;
            break;
          }
          case 'j':
          case 'g':
          case 'u':
          case 'U':
            p = temp_name_escape(spec, p, c);
            break;
          case '|':
            if (global_options.opt_pipe) {
              append("-");
              spec_eval.delete_this_arg = 0;
              p = skip_pipe_suffix(p);
            } else {
              p = temp_name_escape(spec, p, 'g');
            }
            break;
          case 'm':
            if (global_options.opt_pipe)
              p = skip_pipe_suffix(p);
            else
              p = temp_name_escape(spec, p, 'g');
            break;
          case 'i':
            input_escape();
            break;
          case 'I':
            include_options_escape();
            break;
          case 'o':
            for (const std::optional<std::string> &file : main_sequence.outfiles)
              if (file)
                store_arg(*file, 0, 0);
            break;
          case 'O':
            append(".o");
            break;
          case 's':
            spec_eval.this_is_library_file = true;
            break;
          case 'T':
            spec_eval.this_is_linker_script = true;
            break;
          case 'V': {
            size_t slot = size_t(main_sequence.input_file_number);
            if (slot < main_sequence.outfiles.size())
              main_sequence.outfiles[slot].reset();
            break;
          }
          case 'w':
            spec_eval.this_is_output_file = true;
            break;
          case 'W': {
            if (*p != '{')
              fatal_error("spec %qs has invalid %<%%W%c%>", spec, *p);
            size_t before = spec_eval.argbuf.size();
            p = handle_braces(p + 1);
            if (!p)
              return -1;
            end_going_arg();
            if (spec_eval.argbuf.size() != before)
              record_temp_file(spec_eval.argbuf.back().c_str(), false, true);
            break;
          }
          case 'x':
            p = linker_option_escape(spec, p);
            if (!p)
              return 0;
            break;
          case 'X':
            do_specs_vec(command_line.linker_options);
            break;
          case 'Y':
            do_specs_vec(command_line.assembler_options);
            break;
          case 'Z':
            do_specs_vec(command_line.preprocessor_options);
            break;
          case '1':
          case '2':
          case 'a':
          case 'A':
          case 'C':
          case 'E':
          case 'G':
          case 'l':
          case 'L':
          case 'S': {
            const char *text = c == '1'   ? spec_vars.compc_spec
                               : c == '2' ? spec_vars.compcxx_spec
                               : c == 'a' ? spec_vars.asm_spec
                               : c == 'A' ? spec_vars.asm_final_spec
                               : c == 'E' ? spec_vars.endfile_spec
                               : c == 'G' ? spec_vars.libkiln_spec
                               : c == 'l' ? spec_vars.link_spec
                               : c == 'L' ? spec_vars.lib_spec
                               : c == 'S' ? spec_vars.startfile_spec
                                          : nullptr;
            if (c == 'C') {
              const compiler_entry *compiler = main_sequence.input_file_compiler;
              text = compiler && compiler->cpp_spec_text ? compiler->cpp_spec_text
                                                         : spec_vars.cpp_spec;
            }
            if (int value = evaluate_named(text))
              return value;
            break;
          }
          case 'R':
            if (command_line.target_system_root) {
              spec_eval.obstack += *command_line.target_system_root;
              spec_eval.obstack += target_sysroot_suffix.value_or("");
            }
            break;
          case 'M':
            spec_eval.obstack += multilib.multilib_os_dir.value_or(".");
            break;
          case '(': {
            const char *name = p;
            while (*p && *p != ')')
              ++p;
            const char *text = lookup_spec_text(std::string_view(name, size_t(p - name)));
            if (*p)
              ++p;
            if (int value = evaluate_named(text))
              return value;
            break;
          }
          case '{':
            p = handle_braces(p);
            if (!p)
              return -1;
            break;
          case ':':
            p = handle_spec_function(p);
            if (!p)
              return -1;
            break;
          case '%':
            spec_eval.obstack += '%';
            break;
          case '.': {
            const char *start = p - 1;
            while (*p && *p != ' ' && *p != '%')
              ++p;
            spec_eval.suffix_subst = opts_obstack.save(std::string_view(start, size_t(p - start)));
            break;
          }
          case '*':
            if (soft_matched_part) {
              if (*soft_matched_part)
                do_spec_1(soft_matched_part, 1, nullptr);
              do_spec_1(" ", 0, nullptr);
            } else {
              error("spec failure: %<%%*%> has not been initialized by pattern match");
            }
            break;
          case '<':
          case '>':
            p = remove_switches_escape(p, c == '>');
            break;
          default:
            error("spec failure: unrecognized spec option %qc", c);
            break;
        }
        break;
      default:
        append(std::string_view(&c, 1));
        break;
    }
  }
  if (spec_eval.processing_spec_function)
    end_going_arg();
  return 0;
}

void do_specs_vec(const std::vector<std::string> &list) {
  for (const std::string &text : list)
    store_literal_argument(text);
}

void do_self_spec(const char *spec) {
  do_spec_2(spec);
  do_spec_1(" ", 0, nullptr);
  for (switch_record &s : command_line.switches)
    if (s.live_state & SWITCH_STATE_IGNORED)
      s.live_state |= SWITCH_STATE_IGNORED_FOR_GOOD;
  if (spec_eval.argbuf.empty())
    return;

  // The words become a command line of their own, decoded for the driver;
  // the records point into texts that live until the end.
  std::vector<const char *> argv{""};
  for (const std::string &word : spec_eval.argbuf)
    argv.push_back(opts_obstack.save(word));
  argv.push_back(nullptr);
  std::vector<cl_decoded_option> decoded =
      decode_cmdline_options_to_array(unsigned(argv.size() - 1), argv.data(), CLASS_DRIVER);
  cl_option_handlers handlers;
  set_option_handlers(&handlers);
  size_t first_new = command_line.switches.size();
  for (size_t j = 1; j < decoded.size(); ++j) {
    const cl_decoded_option &option = decoded[j];
    switch (option.option_index) {
      case OPTION_INPUT_FILE:
        if (std::strcmp(option.argument, "-") == 0)
          fatal_error("spec-generated switch is just %<-%>");
        fatal_error("switch %qs does not start with %<-%>", option.argument);
      case OPT_fcompare_debug_second:
      case OPT_fcompare_debug:
      case OPT_fcompare_debug_eq:
      case OPT_o:
        save_switch(option.canonical_form[0], option.canonical_form_count - 1,
                    &option.canonical_form[1], false, true);
        break;
      default:
        read_cmdline_option(&global_options, &global_options_set, &option, 0, CLASS_DRIVER,
                            &handlers, global_dc);
        break;
    }
  }
  // A switch that the specs themselves add (such as -pthread for -fopenmp)
  // is one the built-in specs may accept, even when the option table does
  // not know it: the user never typed it, so it must not be reported as an
  // unrecognized option.
  for (size_t i = first_new; i < command_line.switches.size(); ++i)
    command_line.switches[i].in_option_table = true;
}

void do_option_spec(const char *name, const char *spec) {
  const char *value = nullptr;
  for (const configure_default_option &option : configure_default_options)
    if (std::strcmp(option.name, name) == 0)
      value = option.value;
  if (!value)
    return;
  std::string text = spec;
  std::string pattern = std::string("%(VALUE)");
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at)) {
    text.replace(at, pattern.size(), value);
    at += std::strlen(value);
  }
  do_self_spec(text.c_str());
}

std::string convert_white_space(const std::string &text) {
  std::string result;
  for (char c : text) {
    if (c == ' ' || c == '\t')
      result += '\\';
    result += c;
  }
  return result;
}
