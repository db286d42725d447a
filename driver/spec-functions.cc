/*
 * Answers the function calls in specs: a name is matched to a row, and the row's function turns
 * the words of the call into replacement text or into nothing. Some functions compute that text
 * from their words, the environment, the file system or the recorded switches. Others work by side
 * effect on the run's objects, reached through the host, such as the output names, the specs and
 * the compiler table, and return nothing. Bad input ends in a fatal error or, in getenv and the
 * if-exists pair given a wrong argument count, in an empty result. The one thing kept between
 * calls is the compiled version pattern.
 */
#include "driver/spec-functions.h"

#include <regex.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "diagnostics/diagnostic.h"
#include "driver/command-line.h"
#include "driver/current-input.h"
#include "driver/prefixes.h"
#include "driver/spec-cond.h"
#include "driver/specs.h"
#include "host/filename.h"
#include "host/host-conventions.h"
#include "host/standard-output.h"

namespace {

// The functions a spec can call, looked up by exact name from the first row.
constexpr spec_function_entry static_spec_functions[] = {
    {"getenv", getenv_spec_function},
    {"if-exists", if_exists_spec_function},
    {"if-exists-else", if_exists_else_spec_function},
    {"replace-outfile", replace_outfile_spec_function},
    {"remove-outfile", remove_outfile_spec_function},
    {"version-compare", version_compare_spec_function},
    {"include", include_spec_function},
    {"find-file", find_file_spec_function},
    {"find-plugindir", find_plugindir_spec_function},
    {"print-asm-header", print_asm_header_spec_function},
    {"pass-through-libs", pass_through_libs_spec_func},
    {"replace-extension", replace_extension_spec_func},
};

// The functions whose argument count the table does not excuse stop the
// driver when it is wrong: going on would mean guessing what the spec meant.
void require_argument_count(const spec_function_args &args, size_t count, const char *function) {
  if (args.size() != count)
    fatal_error("wrong number of arguments to %%:%s", function);
}

// A relative name fails before the file system is asked, so the answer does not depend on the
// current directory. A readable directory passes too, since access looks at permission and not at
// file type.
bool is_readable_absolute_path(const std::string &file) {
  return host::is_absolute_path(file) && access(file.c_str(), R_OK) == 0;
}

// The slots of `outfiles` that belong to input files.
size_t input_outfile_count(spec_function_host &host) {
  // Either list may be the shorter one, so the smaller size keeps indexing in range and leaves
  // output slots past the last input alone.
  return std::min(host.recorded_line().infiles.size(), host.outputs().outfiles.size());
}

// Reduces a comparison result to -1, 0 or 1: for 7 it is 1 - 0, for -7 it is 0 - 1.
int sign(int value) { return (value > 0) - (value < 0); }

// A compiled POSIX regular expression, released with its owner.
class compiled_regex {
 public:
  explicit compiled_regex(const char *pattern) {
    // REG_NOSUB asks only for a yes or no, which is why matches() passes no array for submatches.
    // A pattern that does not compile is a programming error, not a user's.
    kiln_assert(regcomp(&regex_, pattern, REG_EXTENDED | REG_NOSUB) == 0);
  }
  ~compiled_regex() { regfree(&regex_); }
  // A copy would make two destructors free the same compiled pattern.
  compiled_regex(const compiled_regex &) = delete;
  compiled_regex &operator=(const compiled_regex &) = delete;

  bool matches(const char *text) const { return regexec(&regex_, text, 0, nullptr, 0) == 0; }

 private:
  regex_t regex_;
};

// A version is made of dot-separated non-negative integers without leading
// zeros.
void check_version_number(const compiled_regex &version, const char *text) {
  if (!version.matches(text))
    fatal_error("invalid version number %qs", text);
}

// The operator of %:version-compare takes two versions when it is "><" or
// "<>" (second character '<' or '>', first not '!').
size_t version_count(const std::string &op) {
  // The size test comes first because "<" has no second character. "><" gives 2; "!<" gives 1
  // because of its '!', and ">=" gives 1 because of its '='.
  return op.size() >= 2 && (op[1] == '<' || op[1] == '>') && op[0] != '!' ? 2 : 1;
}

// The rest of the name of the last live switch beginning with `prefix`.
std::optional<std::string> last_live_switch_value(spec_function_host &host,
                                                  const std::string &prefix) {
  std::optional<std::string> value;
  command_line_state &line = host.recorded_line();
  const std::vector<switch_record> &switches = line.switches;
  for (size_t i = 0; i < switches.size(); ++i) {
    // Later matches overwrite earlier ones, so the last live one wins. With prefix "mv=", the
    // switches "mv=1.2" and "mv=1.4" give "1.4". A switch equal to the prefix gives an empty
    // value, which is still present and differs from no switch at all.
    if (switches[i].name.starts_with(prefix) &&
        check_live_switch(line, host.switches_by_name(), i, int(prefix.size())))
      value = switches[i].name.substr(prefix.size());
  }
  return value;
}

// `r1` and `r2` compare the switch's version with the first and second bound, and both are -1 when
// no switch was found. An absent switch therefore satisfies "<", "!<", "!>" and "<>", but not ">="
// or "><".
bool version_operator_holds(const std::string &op, bool present, int r1, int r2) {
  if (op == ">=")
    return r1 >= 0;
  if (op == "<")
    return r1 < 0;
  if (op == "!<")
    return r1 >= 0 || !present;
  if (op == "!>")
    return r1 < 0 || !present;
  // The range includes its lower bound and excludes its upper one: for 10.3 and 10.5, version 10.3
  // is inside and 10.5 is outside. "<>" is the exact opposite.
  if (op == "><")
    return r1 >= 0 && r2 < 0;
  if (op == "<>")
    return r1 < 0 || r2 >= 0;
  fatal_error("unknown operator %qs in %%:version-compare", op.c_str());
}

}  // namespace

const spec_function_entry *lookup_spec_function(std::string_view name) {
  // The built-in table is searched first, so an added row cannot replace a built-in function of
  // the same name.
  for (std::span<const spec_function_entry> table :
       {std::span<const spec_function_entry>(static_spec_functions), added_spec_functions}) {
    for (const spec_function_entry &entry : table) {
      if (name == entry.name)
        return &entry;
    }
  }
  return nullptr;
}

int compare_version_strings(const char *a, const char *b) {
  // Compiled at the first call and reused afterwards. The anchors make the whole text count: "0"
  // and "10.4" match, while "", "010", "10." and "1..2" do not.
  static const compiled_regex version("^([1-9][0-9]*|0)(\\.([1-9][0-9]*|0))*$");
  check_version_number(version, a);
  check_version_number(version, b);
  // strverscmp compares runs of digits as numbers, so "10.9" sorts before "10.10". It treats
  // leading zeros specially, but the check above has ruled them out. Missing components are not
  // taken as zero: "10" sorts before "10.0".
  return sign(strverscmp(a, b));
}

spec_function_result getenv_spec_function(spec_function_host &host,
                                          const spec_function_args &args) {
  if (args.size() != 2)
    return std::nullopt;
  // An unset variable is fatal, but one set to the empty string is accepted and leaves just the
  // suffix.
  const char *value = std::getenv(args[0].c_str());
  if (value == nullptr)
    fatal_error("environment variable %qs not defined", args[0].c_str());

  // A backslash before every character keeps the value one literal word,
  // blanks and '%' included, when the result is evaluated.
  std::string result;
  for (const char *c = value; *c != '\0'; ++c) {
    result += '\\';
    result += *c;
  }
  return result + args[1];
}

spec_function_result if_exists_spec_function(spec_function_host &host,
                                             const spec_function_args &args) {
  if (args.size() != 1 || !is_readable_absolute_path(args[0]))
    return std::nullopt;
  return args[0];
}

spec_function_result if_exists_else_spec_function(spec_function_host &host,
                                                  const spec_function_args &args) {
  if (args.size() != 2)
    return std::nullopt;
  // The second word is returned untested, even if no such file exists.
  return is_readable_absolute_path(args[0]) ? args[0] : args[1];
}

spec_function_result replace_outfile_spec_function(spec_function_host &host,
                                                   const spec_function_args &args) {
  require_argument_count(args, 2, "replace-outfile");
  for (size_t i = 0; i < input_outfile_count(host); ++i) {
    // A reference, so the assignment below changes the run's own list. Slots without a name are
    // skipped.
    std::optional<std::string> &outfile = host.outputs().outfiles[i];
    if (outfile && host::filename_cmp(outfile->c_str(), args[0].c_str()) == 0)
      outfile = args[1];
  }
  return std::nullopt;
}

spec_function_result remove_outfile_spec_function(spec_function_host &host,
                                                  const spec_function_args &args) {
  require_argument_count(args, 1, "remove-outfile");
  for (size_t i = 0; i < input_outfile_count(host); ++i) {
    std::optional<std::string> &outfile = host.outputs().outfiles[i];
    // The slot is emptied rather than erased, so the slots after it keep their index.
    if (outfile && host::filename_cmp(outfile->c_str(), args[0].c_str()) == 0)
      outfile.reset();
  }
  return std::nullopt;
}

spec_function_result version_compare_spec_function(spec_function_host &host,
                                                   const spec_function_args &args) {
  if (args.size() < 3)
    fatal_error("too few arguments to %%:version-compare");
  const std::string &op = args[0];
  size_t versions = version_count(op);
  // The operator decides the exact count: 4 words with one version, 5 with two. The switch prefix
  // then sits at index 2 or 3, just after the versions.
  if (args.size() != versions + 3)
    fatal_error("too many arguments to %%:version-compare");

  std::optional<std::string> value = last_live_switch_value(host, args[versions + 1]);
  // An absent switch keeps these values and so counts as older than either bound.
  int r1 = -1, r2 = -1;
  if (value) {
    r1 = compare_version_strings(value->c_str(), args[1].c_str());
    if (versions == 2)
      r2 = compare_version_strings(value->c_str(), args[2].c_str());
  }
  if (!version_operator_holds(op, value.has_value(), r1, r2))
    return std::nullopt;
  return args.back();
}

spec_function_result include_spec_function(spec_function_host &host,
                                           const spec_function_args &args) {
  require_argument_count(args, 1, "include");
  const search_paths &paths = host.search_lists();
  const multilib_selection &multilib = host.chosen_multilib();
  std::optional<std::string> found =
      find_a_file(paths.startfile_prefixes, multilib, args[0], R_OK, true);
  // A name not found in the search list is passed on as written, so a failure is reported under
  // that name. The first false lets the file use '%' directives such as %include; the second marks
  // its specs as not coming from a user's file. The definitions take effect at once, in the middle
  // of the evaluation that made the call.
  if (std::optional<specs_error> error = read_specs(
          {host.run_specs(), host.run_compilers(), paths, multilib, host.option_values()},
          found ? found->c_str() : args[0].c_str(), false, false))
    fatal_specs_error(*error);
  return std::nullopt;
}

spec_function_result find_file_spec_function(spec_function_host &host,
                                             const spec_function_args &args) {
  require_argument_count(args, 1, "find-file");
  return find_file(host.search_lists(), host.chosen_multilib(), args[0]);
}

spec_function_result find_plugindir_spec_function(spec_function_host &host,
                                                  const spec_function_args &args) {
  require_argument_count(args, 0, "find-plugindir");
  return "-iplugindir=" + find_file(host.search_lists(), host.chosen_multilib(), "plugin");
}

spec_function_result print_asm_header_spec_function(spec_function_host &,
                                                    const spec_function_args &) {
  std::fputs("Assembler options\n=================\n\n", stdout);
  std::fputs("Use \"-Wa,OPTION\" to pass \"OPTION\" to the assembler.\n\n", stdout);
  // The heading may still sit in this process's buffer; flushing it now puts it ahead of what a
  // program started later writes to the same output.
  host::flush_standard_output();
  return std::nullopt;
}

spec_function_result pass_through_libs_spec_func(spec_function_host &host,
                                                 const spec_function_args &args) {
  // The blanks around the options keep them separate words when the result is evaluated. Without
  // any library the result is one blank, not an empty optional.
  std::string result = " ";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &word = args[i];
    if (word == "-l") {
      // The increment takes the library name along with its "-l", so the words "-l" and "m" give
      // one option ending in "-lm", and a name such as "x.a" is not handled again as an archive. A
      // final "-l" without a name adds nothing.
      if (++i == args.size())
        break;
      result += "-plugin-opt=-pass-through=-l" + args[i] + " ";
    } else if (word.starts_with("-l")) {
      result += "-plugin-opt=-pass-through=" + word + " ";
    } else if (word.ends_with(".a")) {
      result += "-plugin-opt=-pass-through=" + word + " ";
    }
  }
  return result;
}

spec_function_result replace_extension_spec_func(spec_function_host &host,
                                                 const spec_function_args &args) {
  if (args.size() != 2)
    fatal_error("too few arguments to %%:replace-extension");
  const std::string &file = args[0];
  // Keeps the text before the offset found and appends the second word as it stands, so a dot must
  // come from the caller if one is needed.
  return file.substr(0, host::suffix_start(file)) + args[1];
}
