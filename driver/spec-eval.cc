#include "driver/spec-eval.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/builtin-specs.h"
#include "driver/command-line.h"
#include "driver/command-runner.h"
#include "driver/compare-debug-state.h"
#include "driver/compilers.h"
#include "driver/current-input.h"
#include "driver/file-guards.h"
#include "driver/multilib.h"
#include "driver/prefixes.h"
#include "driver/queries.h"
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

namespace {

void append(spec_evaluator &ev, std::string_view text) {
  ev.state.obstack.append(text);
  ev.state.arg_going = true;
}

void reset_argument_flags(spec_evaluator &ev) {
  ev.state.delete_this_arg = 0;
  ev.state.this_is_output_file = false;
  ev.state.this_is_library_file = false;
  ev.state.this_is_linker_script = false;
}

// A text that becomes exactly one argument, blanks and all.
void store_literal_argument(spec_evaluator &ev, const std::string &text) {
  scan_spec_text(ev, text.c_str(), 1, nullptr);
  scan_spec_text(ev, " ", 0, nullptr);
}

bool is_suffix_char(char c) {
  return c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The base name of the current input, or the -save-temps=obj prefix, with
// ".gk" after it during the second compare-debug compilation.
void append_base_name(spec_evaluator &ev, bool with_suffix) {
  const main_sequence_state &m = ev.sequence;
  if (!with_suffix && ev.state.base_name_start == std::string::npos)
    ev.state.base_name_start = ev.state.obstack.size();
  if (ev.line.save_temps_length)
    append(ev, std::string_view(*ev.line.save_temps_prefix).substr(0, ev.line.save_temps_length));
  else
    append(ev, std::string_view(m.input_basename)
                   .substr(0, with_suffix ? std::string_view::npos : m.basename_length));
  if (in_second_compilation(ev.compare_debug))
    append(ev, ".gk");
  if (!with_suffix)
    ev.state.base_name_end = ev.state.obstack.size();
}

// Where the file in an argument starts: after the last '=' of an option
// ("-name=FILE"), else at its start.
size_t file_part_start(const std::string &arg) {
  size_t equals = arg.rfind('=');
  return arg[0] == '-' && equals != std::string::npos ? equals + 1 : 0;
}

// Under -save-temps, an argument that %b began (after "-name=" when it has
// one) and that goes on with a suffix names an intermediate file, which is
// kept: it gets a name of its own in the run.
void name_kept_base_name_file(spec_evaluator &ev, std::string *text, size_t start, size_t end) {
  if (!ev.line.save_temps_flag || start == std::string::npos)
    return;
  size_t file = file_part_start(*text);
  if (start != file || end >= text->size() || (*text)[end] != '.')
    return;
  *text = text->substr(0, file) +
          kept_intermediate_name(ev.file_guards, ev.sequence.input_file_number,
                                 text->substr(file, end - file), text->substr(end));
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
const char *temp_name_escape(spec_evaluator &ev, const char *spec, const char *p, char c) {
  if (c == 'j' && !ev.line.save_temps_flag && null_device_usable()) {
    // The suffix does not belong to the null device's name.
    append(ev, host::host_bit_bucket);
    ev.state.delete_this_arg = 0;
    return skip_pipe_suffix(p);
  }
  std::string suffix;
  p = read_temp_suffix(spec, p, &suffix);
  if (in_second_compilation(ev.compare_debug))
    suffix = ".gk" + suffix;

  std::string &temp_filename = ev.temp_filename;
  if (ev.line.save_temps_length) {
    temp_filename = kept_intermediate_name(
        ev.file_guards, ev.sequence.input_file_number,
        ev.line.save_temps_prefix->substr(0, ev.line.save_temps_length), suffix);
    append(ev, temp_filename);
    ev.state.delete_this_arg = 0;
    return p;
  }
  const main_sequence_state &m = ev.sequence;
  if (ev.line.save_temps_flag) {
    std::string stem = m.input_basename.substr(0, m.basename_length);
    std::string candidate = stem + suffix;
    // The intermediate file must not overwrite the input itself.
    if (host::filename_cmp(candidate.c_str(), m.kiln_input_filename.c_str()) != 0 &&
        host::filename_cmp(host::lrealpath(candidate.c_str()).c_str(),
                           host::lrealpath(m.kiln_input_filename.c_str()).c_str()) != 0) {
      temp_filename =
          kept_intermediate_name(ev.file_guards, ev.sequence.input_file_number, stem, suffix);
      append(ev, temp_filename);
      ev.state.delete_this_arg = 0;
      return p;
    }
  }

  bool unique = c == 'u' || c == 'U' || c == 'j';
  temp_name_entry *entry = nullptr;
  for (auto it = ev.temp_names.rbegin(); it != ev.temp_names.rend(); ++it)
    if (it->name_suffix == suffix && it->is_unique == unique) {
      entry = &*it;
      break;
    }
  if (!entry || c == 'u' || c == 'j') {
    if (!entry)
      entry = &ev.temp_names.emplace_back(temp_name_entry{suffix, unique, ""});
    entry->file_name = host::make_temp_file(suffix.c_str());
    // Registered as soon as it exists, so that a run that stops before the
    // argument is complete (a fatal error) still deletes it.
    record_temp_file(entry->file_name.c_str(), true, false);
  }
  temp_filename = entry->file_name;
  append(ev, entry->file_name);
  ev.state.delete_this_arg = 1;
  return p;
}

// Writes the names into a response file and passes "@" and its name.
void create_at_file(spec_evaluator &ev, const std::vector<std::string> &names) {
  // The list only repeats names of the command line; unlike the
  // intermediate files it is no result of the run, so -save-temps keeps it
  // neither (it would pile up in the temporary directory, one per run).
  std::string temp_file = host::make_temp_file(nullptr);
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
  store_arg(ev, "@" + temp_file, 0, 0);
}

// %i: the input, or every input of the current compiler when combined.
void input_escape(spec_evaluator &ev) {
  if (!ev.sequence.combine_inputs) {
    append(ev, ev.sequence.kiln_input_filename);
    return;
  }
  std::vector<std::string> names;
  for (infile &f : ev.line.infiles)
    if (compile_input_file_p(ev.sequence, f)) {
      f.is_compiled = true;
      if (ev.sequence.at_file_supplied)
        names.push_back(f.file_name);
      else
        store_arg(ev, f.file_name, 0, 0);
    }
  if (ev.sequence.at_file_supplied)
    create_at_file(ev, names);
}

// %D: -L for every startfile directory that exists and is not searched by
// the linker anyway.
void library_directories_escape(spec_evaluator &ev) {
  for_each_path(ev.paths.startfile_prefixes, ev.multilib, true,
                [&](const std::string &dir) -> std::optional<std::string> {
                  if (is_directory(dir, true)) {
                    std::string option = "-L" + dir;
                    if (option.size() > 2 && host::is_dir_separator(option.back()))
                      option.pop_back();
                    store_literal_argument(ev, option);
                  }
                  return std::nullopt;
                });
}

// %I: the options that tell the compiler proper where headers are.
void include_options_escape(spec_evaluator &ev) {
  const multilib_selection &ml = ev.multilib;
  if (ml.multilib_dir) {
    store_literal_argument(ev, "-imultilib");
    store_literal_argument(ev, *ml.multilib_dir);
  }
  if (ml.multiarch_dir) {
    store_literal_argument(ev, "-imultiarch");
    store_literal_argument(ev, *ml.multiarch_dir);
  }
  const search_paths &paths = ev.paths;
  if (paths.kiln_exec_prefix) {
    store_literal_argument(ev, "-iprefix");
    store_literal_argument(ev, *paths.kiln_exec_prefix);
  }
  if (ev.line.target_system_root_changed ||
      (ev.line.target_system_root && paths.target_sysroot_hdrs_suffix)) {
    store_literal_argument(ev, "-isysroot");
    store_literal_argument(ev, ev.line.target_system_root.value_or("") +
                                   paths.target_sysroot_hdrs_suffix.value_or(""));
  }
  std::string fixed = "include-fixed";
  if (*ev.specs.vars.sysroot_hdrs_suffix_spec && ml.multilib_dir)
    fixed += "/" + *ml.multilib_dir;
  for (const std::string &subdir : {std::string("include"), fixed})
    for_each_path(paths.include_prefixes, ml, false,
                  [&](const std::string &dir) -> std::optional<std::string> {
                    std::string candidate = dir + subdir;
                    if (is_directory(candidate, true)) {
                      store_literal_argument(ev, "-isystem");
                      store_literal_argument(ev, candidate);
                    }
                    return std::nullopt;
                  });
}

// %< and %>: the switches named by the pattern are no longer given.
const char *remove_switches_escape(command_line_state &line, const char *p, bool keep_for_driver) {
  const char *start = p;
  while (*p && *p != ' ' && *p != '\t')
    ++p;
  std::string_view pattern(start, size_t(p - start));
  bool prefix = !pattern.empty() && pattern.back() == '*';
  if (prefix)
    pattern.remove_suffix(1);
  for (switch_record &s : line.switches) {
    std::string_view name = s.name;
    if (prefix ? name.substr(0, pattern.size()) != pattern : name != pattern)
      continue;
    s.live_state |= SWITCH_STATE_IGNORED;
    if (keep_for_driver)
      s.live_state |= SWITCH_STATE_KEEP_FOR_DRIVER;
    if (s.in_option_table)
      s.accepted = true;
  }
  note_switches_removed(line);
  return p;
}

// %x{OPTION}: an option for the linker, added once. An unclosed brace takes
// the rest of the spec. Returns null when the option was there already.
const char *linker_option_escape(command_line_state &line, const char *spec, const char *p) {
  if (*p != '{')
    fatal_error("spec %qs has invalid %<%%x%c%>", spec, *p);
  const char *start = ++p;
  while (*p && *p != '}')
    ++p;
  std::string option(start, p);
  if (*p)
    ++p;
  for (const std::string &existing : line.linker_options)
    if (existing == option)
      return nullptr;
  line.linker_options.push_back(option);
  return p;
}

// Hands the words collected so far to the runner as one command group.
int run_collected_command(spec_evaluator &ev) {
  kiln_assert(!ev.state.processing_spec_function);
  command_group group = build_command_group(ev.paths, ev.multilib, std::move(ev.state.argbuf),
                                            ev.options.opt_wrapper);
  group.temp_base = ev.temp_filename;
  ev.state.argbuf.clear();
  ++ev.sequence.execution_count;
  return ev.runner->run(group);
}

// Hands the finished command line, less a "|" at its end, to the runner.
int run_command_line(spec_evaluator &ev) {
  std::vector<std::string> &argbuf = ev.state.argbuf;
  if (!argbuf.empty() && argbuf.back() == "|")
    argbuf.pop_back();
  set_collect_kiln_options(ev.line, ev.options);
  return argbuf.empty() ? 0 : run_collected_command(ev);
}

// A newline: runs the command collected so far, unless it ends in "|" under
// -pipe, when the next line joins it in a pipeline.
int end_of_command_line(spec_evaluator &ev) {
  end_going_arg(ev);
  const std::vector<std::string> &argbuf = ev.state.argbuf;
  if (ev.options.opt_pipe && !argbuf.empty() && argbuf.back() == "|")
    return 0;
  if (int value = run_command_line(ev))
    return value;
  reset_argument_flags(ev);
  return 0;
}

// A spec that refers to itself, directly or through others, would never
// end; real specs refer a few levels deep.
constexpr int max_spec_references = 100;

// Evaluates the spec `name`, whose text is `text`, in place; a non-zero
// result stops the caller.
int evaluate_named(spec_evaluator &ev, std::string_view name, const char *text) {
  if (!text)
    return 0;
  std::vector<std::string> &names = ev.nesting.named_specs;
  if (names.size() == max_spec_references)
    fatal_error("spec %qs: spec references nested more than %d levels deep",
                std::string(name).c_str(), max_spec_references);
  names.emplace_back(name);
  // Popped on every way out, a fatal error thrown in a fuzz run too.
  struct pop_on_exit {
    std::vector<std::string> &names;
    ~pop_on_exit() { names.pop_back(); }
  } pop{names};
  return scan_spec_text(ev, text, 0, nullptr);
}

// The specs that one letter after '%' evaluates (%C is the preprocessor's,
// which the current compiler may bring itself).
struct spec_letter {
  char letter;
  const char *name;
  const char *static_spec_values::*variable;
};
constexpr spec_letter spec_letters[] = {
    {'1', "compc", &static_spec_values::compc_spec},
    {'2', "compcxx", &static_spec_values::compcxx_spec},
    {'a', "asm", &static_spec_values::asm_spec},
    {'A', "asm_final", &static_spec_values::asm_final_spec},
    {'C', "cpp", &static_spec_values::cpp_spec},
    {'E', "endfile", &static_spec_values::endfile_spec},
    {'G', "libkiln", &static_spec_values::libkiln_spec},
    {'l', "link", &static_spec_values::link_spec},
    {'L', "lib", &static_spec_values::lib_spec},
    {'S', "startfile", &static_spec_values::startfile_spec},
};

int evaluate_spec_letter(spec_evaluator &ev, char c) {
  for (const spec_letter &entry : spec_letters) {
    if (entry.letter != c)
      continue;
    const char *text = ev.specs.vars.*entry.variable;
    const compiler_entry *compiler = ev.sequence.input_file_compiler;
    if (c == 'C' && compiler && compiler->cpp_spec_text)
      text = compiler->cpp_spec_text;
    return evaluate_named(ev, entry.name, text);
  }
  return 0;
}

const char *rest_of_line(const char *p, std::string *text) {
  const char *start = p;
  while (*p && *p != '\n')
    ++p;
  text->assign(start, p);
  return p;
}

bool is_function_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// The position of the ')' that closes the '(' just before `p`.
const char *matching_parenthesis(const char *p) {
  for (int depth = 1; *p != '\0'; ++p) {
    if (*p == '(')
      ++depth;
    else if (*p == ')' && --depth == 0)
      return p;
  }
  fatal_error("malformed spec function arguments");
}

}  // namespace

void spec_evaluator::enter_nesting(const char *text) {
  if (nesting.nesting == max_spec_nesting) {
    const std::vector<std::string> &names = nesting.named_specs;
    spec_nested_too_deeply(names.empty() ? nullptr : names.back().c_str(), text);
  }
  ++nesting.nesting;
}

int spec_evaluator::scan_text(const char *text, int inswitch, const char *soft_matched_part) {
  return scan_spec_text(*this, text, inswitch, soft_matched_part);
}

const std::vector<std::string> &spec_evaluator::words_of(const char *spec) {
  evaluate_spec_words(*this, spec);
  return state.argbuf;
}

spec_function_result eval_spec_function(spec_evaluator &ev, std::string_view name,
                                        const std::string &args) {
  const spec_function_entry *entry = lookup_spec_function(name);
  if (entry == nullptr)
    fatal_error("unknown spec function %qs", std::string(name).c_str());

  // The whole state moves aside, the argument in progress included; the
  // arguments are evaluated from a fresh state at the same nesting depth.
  spec_eval_state saved = std::exchange(ev.state, spec_eval_state{});
  ev.state.processing_spec_function = saved.processing_spec_function;
  if (evaluate_spec_words(ev, args.c_str()) < 0)
    fatal_error("error in args to spec function %qs", entry->name);
  spec_function_args words = std::move(ev.state.argbuf);

  spec_function_result result = entry->func(ev, words);
  ev.state = std::move(saved);
  return result;
}

const char *handle_spec_function(spec_evaluator &ev, const char *p) {
  condition_nesting level(ev, p);
  ++ev.state.processing_spec_function;

  const char *name_end = p;
  for (; *name_end != '(' && *name_end != '\0'; ++name_end) {
    if (!is_function_name_char(*name_end))
      fatal_error("malformed spec function name");
  }
  if (*name_end == '\0')
    fatal_error("no arguments for spec function");
  const char *args_end = matching_parenthesis(name_end + 1);

  spec_function_result result = eval_spec_function(ev, std::string_view(p, name_end - p),
                                                   std::string(name_end + 1, args_end));
  bool failed = result && scan_spec_text(ev, result->c_str(), 0, nullptr) < 0;

  --ev.state.processing_spec_function;
  return failed ? nullptr : args_end + 1;
}

void spec_nested_too_deeply(const char *name, const char *text) {
  if (name)
    fatal_error("spec %qs nests conditions or spec function calls more than %d levels deep", name,
                max_spec_nesting);
  // The text itself may be very long: its start shows which one it is.
  constexpr size_t shown = 40;
  std::string start(text, strnlen(text, shown + 1));
  if (start.size() > shown)
    start.replace(shown, std::string::npos, "...");
  fatal_error("spec text %qs nests conditions or spec function calls more than %d levels deep",
              start.c_str(), max_spec_nesting);
}

void store_arg(spec_evaluator &ev, std::string arg, int delete_always, int delete_failure) {
  if (delete_always || delete_failure)
    record_temp_file(arg.c_str() + file_part_start(arg), delete_always, delete_failure);
  ev.state.argbuf.push_back(std::move(arg));
}

void end_going_arg(spec_evaluator &ev) {
  if (!ev.state.arg_going)
    return;
  std::string text = std::move(ev.state.obstack);
  ev.state.obstack.clear();
  ev.state.arg_going = false;
  size_t base_name_start = std::exchange(ev.state.base_name_start, std::string::npos);
  if (ev.state.this_is_library_file)
    text = find_file(ev.paths, ev.multilib, text.c_str());
  if (ev.state.this_is_linker_script) {
    std::optional<std::string> script =
        find_a_file(ev.paths.startfile_prefixes, ev.multilib, text.c_str(), R_OK, true);
    if (!script) {
      error("unable to locate default linker script %qs in the library search paths", text.c_str());
      return;
    }
    store_arg(ev, "--script", 0, 0);
    text = *script;
  }
  if (!ev.state.this_is_library_file && !ev.state.this_is_linker_script)
    name_kept_base_name_file(ev, &text, base_name_start, ev.state.base_name_end);
  if (ev.state.this_is_output_file) {
    size_t slot = size_t(ev.sequence.input_file_number);
    if (slot < ev.sequence.outfiles.size())
      ev.sequence.outfiles[slot] = text;
  }
  store_arg(ev, std::move(text), ev.state.delete_this_arg, ev.state.this_is_output_file);
}

int run_spec(spec_evaluator &ev, const char *spec) {
  if (int value = evaluate_spec_words(ev, spec))
    return value;
  return run_command_line(ev);
}

int evaluate_spec_words(spec_evaluator &ev, const char *spec) {
  ev.state.argbuf.clear();
  ev.state.obstack.clear();
  ev.state.base_name_start = std::string::npos;
  ev.state.arg_going = false;
  reset_argument_flags(ev);
  ev.state.suffix_subst = nullptr;
  int result = scan_spec_text(ev, spec, 0, nullptr);
  end_going_arg(ev);
  return result;
}

void add_machine_and_startfile_prefixes(spec_evaluator &ev) {
  add_machine_and_startfile_prefixes(
      ev.paths, ev.line, ev.specs.vars,
      [&ev](const char *spec) -> std::optional<std::vector<std::string>> {
        if (evaluate_spec_words(ev, spec) != 0)
          return std::nullopt;
        return ev.state.argbuf;
      },
      ev.options);
}

int scan_spec_text(spec_evaluator &ev, const char *spec, int inswitch,
                   const char *soft_matched_part) {
  const char *p = spec;
  if (inswitch) {
    // A literal fragment, even an empty one, is part of the argument.
    append(ev, spec);
    p += std::strlen(p);
  }
  while (char c = *p++) {
    switch (c) {
      case '\n':
        // A line end would run a command, which the arguments of a spec
        // function must never do.
        if (ev.state.processing_spec_function)
          fatal_error("spec function arguments %qs contain a newline", spec);
        if (int value = end_of_command_line(ev))
          return value;
        break;
      case '|':
        end_going_arg(ev);
        append(ev, "|");
        break;
      case ' ':
      case '\t':
        end_going_arg(ev);
        reset_argument_flags(ev);
        break;
      case '\\':
        // A backslash at the very end of a spec quotes nothing.
        if (*p)
          append(ev, std::string_view(p++, 1));
        break;
      case '%':
        switch (c = *p++) {
          case '\0':
            fatal_error("spec %qs invalid", spec);
          case 'b':
            append_base_name(ev, false);
            break;
          case 'B':
            append_base_name(ev, true);
            break;
          case 'd':
            ev.state.delete_this_arg = 2;
            break;
          case 'D':
            library_directories_escape(ev);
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
            p = temp_name_escape(ev, spec, p, c);
            break;
          case '|':
            if (ev.options.opt_pipe) {
              append(ev, "-");
              ev.state.delete_this_arg = 0;
              p = skip_pipe_suffix(p);
            } else {
              p = temp_name_escape(ev, spec, p, 'g');
            }
            break;
          case 'm':
            if (ev.options.opt_pipe)
              p = skip_pipe_suffix(p);
            else
              p = temp_name_escape(ev, spec, p, 'g');
            break;
          case 'i':
            input_escape(ev);
            break;
          case 'I':
            include_options_escape(ev);
            break;
          case 'o':
            for (const std::optional<std::string> &file : ev.sequence.outfiles)
              if (file)
                store_arg(ev, *file, 0, 0);
            break;
          case 'O':
            append(ev, ".o");
            break;
          case 's':
            ev.state.this_is_library_file = true;
            break;
          case 'T':
            ev.state.this_is_linker_script = true;
            break;
          case 'V': {
            size_t slot = size_t(ev.sequence.input_file_number);
            if (slot < ev.sequence.outfiles.size())
              ev.sequence.outfiles[slot].reset();
            break;
          }
          case 'w':
            ev.state.this_is_output_file = true;
            break;
          case 'W': {
            if (*p != '{')
              fatal_error("spec %qs has invalid %<%%W%c%>", spec, *p);
            size_t before = ev.state.argbuf.size();
            p = handle_braces(ev, p + 1);
            if (!p)
              return -1;
            end_going_arg(ev);
            if (ev.state.argbuf.size() != before)
              record_temp_file(ev.state.argbuf.back().c_str(), false, true);
            break;
          }
          case 'x':
            p = linker_option_escape(ev.line, spec, p);
            if (!p)
              return 0;
            break;
          case 'X':
            do_specs_vec(ev, ev.line.linker_options);
            break;
          case 'Y':
            do_specs_vec(ev, ev.line.assembler_options);
            break;
          case 'Z':
            do_specs_vec(ev, ev.line.preprocessor_options);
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
          case 'S':
            if (int value = evaluate_spec_letter(ev, c))
              return value;
            break;
          case 'R':
            if (ev.line.target_system_root) {
              ev.state.obstack += *ev.line.target_system_root;
              ev.state.obstack += ev.paths.target_sysroot_suffix.value_or("");
            }
            break;
          case 'M':
            ev.state.obstack += ev.multilib.multilib_os_dir.value_or(".");
            break;
          case '(': {
            const char *name = p;
            while (*p && *p != ')')
              ++p;
            std::string_view spec_name(name, size_t(p - name));
            const char *text = lookup_spec_text(ev.specs, spec_name);
            if (*p)
              ++p;
            if (int value = evaluate_named(ev, spec_name, text))
              return value;
            break;
          }
          case '{':
            p = handle_braces(ev, p);
            if (!p)
              return -1;
            break;
          case ':':
            p = handle_spec_function(ev, p);
            if (!p)
              return -1;
            break;
          case '%':
            ev.state.obstack += '%';
            break;
          case '.': {
            const char *start = p - 1;
            while (*p && *p != ' ' && *p != '%')
              ++p;
            ev.state.suffix_subst = opts_obstack.save(std::string_view(start, size_t(p - start)));
            break;
          }
          case '*':
            if (soft_matched_part) {
              if (*soft_matched_part)
                scan_spec_text(ev, soft_matched_part, 1, nullptr);
              scan_spec_text(ev, " ", 0, nullptr);
            } else {
              error("spec failure: %<%%*%> has not been initialized by pattern match");
            }
            break;
          case '<':
          case '>':
            p = remove_switches_escape(ev.line, p, c == '>');
            break;
          default:
            error("spec failure: unrecognized spec option %qc", c);
            break;
        }
        break;
      default:
        append(ev, std::string_view(&c, 1));
        break;
    }
  }
  if (ev.state.processing_spec_function)
    end_going_arg(ev);
  return 0;
}

void do_specs_vec(spec_evaluator &ev, const std::vector<std::string> &list) {
  for (const std::string &text : list)
    store_literal_argument(ev, text);
}

void do_self_spec(spec_evaluator &ev, const char *spec) {
  evaluate_spec_words(ev, spec);
  for (switch_record &s : ev.line.switches)
    if (s.live_state & SWITCH_STATE_IGNORED)
      s.live_state |= SWITCH_STATE_IGNORED_FOR_GOOD;
  if (ev.state.argbuf.empty())
    return;

  // The words become a command line of their own, decoded for the driver;
  // the records point into texts that live until the end.
  std::vector<const char *> argv{""};
  for (const std::string &word : ev.state.argbuf)
    argv.push_back(opts_obstack.save(word));
  argv.push_back(nullptr);
  std::vector<cl_decoded_option> decoded =
      decode_cmdline_options_to_array(unsigned(argv.size() - 1), argv.data(), CLASS_DRIVER);
  cl_option_handlers handlers;
  set_option_handlers(&handlers, ev.run);
  size_t first_new = ev.line.switches.size();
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
        save_canonical_switch(ev.line, option, false, true);
        break;
      default:
        read_cmdline_option(&ev.options, &ev.options_set, &option, 0, CLASS_DRIVER, &handlers,
                            global_dc);
        break;
    }
    if (ev.line.unusable_option)
      report_unusable_option(ev.line);
    if (ev.line.query != immediate_query::NONE)
      end_run_with_immediate_answer(ev.line, ev.specs, ev.compilers, ev.options);
  }
  // A switch that the specs themselves add (such as -pthread for -fopenmp)
  // is one the built-in specs may accept, even when the option table does
  // not know it: the user never typed it, so it must not be reported as an
  // unrecognized option.
  for (size_t i = first_new; i < ev.line.switches.size(); ++i)
    ev.line.switches[i].in_option_table = true;
}

void do_option_spec(spec_evaluator &ev, const char *name, const char *spec) {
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
  do_self_spec(ev, text.c_str());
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
