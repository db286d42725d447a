/*
 * Builds the ordered prefix lists in a shared search_paths and turns them into candidate
 * directories for lookups. relocate_installation comes first, because later steps branch on
 * whether kiln_exec_prefix is set and build paths from it. Every addition ends in add_prefix, so
 * within one class the order of the calls is the search order. Lookups and exports both run
 * through for_each_path: the callback of find_a_file stops at the first hit, while that of
 * build_search_list records directories and never stops.
 */
#include "driver/prefixes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic.h"
#include "driver/child-environment.h"
#include "driver/command-line.h"
#include "driver/multilib.h"
#include "driver/spec-values.h"
#include "host/filename.h"
#include "host/host-conventions.h"
#include "host/make-relative-prefix.h"
#include "host/update-path.h"
#include "options/opts.h"

namespace {

// The empty check must come first, since back() on an empty view is undefined.
bool ends_in_separator(std::string_view text) {
  return !text.empty() && host::is_dir_separator(text.back());
}

// The directories of a path list such as COMPILER_PATH: an empty element
// stands for the current directory, and every directory ends in "/".
std::vector<std::string> path_list_directories(std::string_view list) {
  std::vector<std::string> directories;
  // With ":" as separator, "/a::b/" gives "/a/", "./" and "b/". The loop leaves only after storing
  // an element, so an empty list still gives "./", and so does a trailing separator.
  for (;;) {
    size_t end = list.find(host::path_separator);
    std::string directory(list.substr(0, end));
    if (directory.empty())
      directory = ".";
    if (!ends_in_separator(directory))
      directory += host::dir_separator;
    directories.push_back(std::move(directory));
    if (end == std::string_view::npos)
      return directories;
    list.remove_prefix(end + 1);
  }
}

// A multilib directory as a subdirectory text ("dir/"); unset when there is
// none or it is the top directory.
std::optional<std::string> multilib_subdirectory(const std::optional<std::string> &dir) {
  // Treating "." as unset matters to for_each_path: a set value would make it run a second pass
  // over the same directories spelled differently.
  if (!dir || *dir == ".")
    return std::nullopt;
  return *dir + host::dir_separator;
}

// cross_compile is a spec text, and only exactly "0" means native. The answer can therefore change
// once specs files are read, so it must not be asked for earlier.
bool is_native(const static_spec_values &specs) {
  return std::strcmp(specs.cross_compile, "0") == 0;
}

// Expands a sysroot suffix spec into the one word it must give; unset when
// the spec is empty, turned off by --no-sysroot-suffix, fails or gives more
// than one word (which is an error).
std::optional<std::string> sysroot_suffix_from_spec(const spec_words_evaluator &words_of,
                                                    const kiln_options &options, const char *spec,
                                                    const char *error_text) {
  if (!*spec || options.opt_no_sysroot_suffix)
    return std::nullopt;
  std::optional<std::vector<std::string>> words = words_of(spec);
  if (!words)
    return std::nullopt;
  // Several words cannot be joined into one path component, so none of them is used and the
  // caller's field stays as it was.
  if (words->size() > 1) {
    error("%s", error_text);
    return std::nullopt;
  }
  if (words->empty())
    return std::nullopt;
  return (*words)[0];
}

// The words of startfile_prefix_spec; unset when it is empty or fails.
std::optional<std::vector<std::string>> startfile_prefix_words(
    const static_spec_values &specs, const spec_words_evaluator &words_of) {
  // Unset makes the caller fall back to the built-in directories. A spec that evaluates to no
  // words is different: it returns an empty list, which still replaces them.
  if (!*specs.startfile_prefix_spec)
    return std::nullopt;
  return words_of(specs.startfile_prefix_spec);
}

}  // namespace

void relocate_installation(search_paths &paths, const std::vector<cl_decoded_option> &decoded,
                           const kiln_options &options) {
  kiln_assert(!decoded.empty());
  bool keep_links = std::any_of(decoded.begin(), decoded.end(), [](const cl_decoded_option &d) {
    return d.option_index == OPT_no_canonical_prefixes;
  });
  // Both functions take the same arguments, so the choice is made once and the exec and libexec
  // prefixes are derived under the same link rule.
  auto relocate = keep_links ? host::make_relative_prefix_ignore_links : host::make_relative_prefix;

  const char *from_environment = std::getenv("KILN_EXEC_PREFIX");
  // Without the variable, either result may stay unset. With it, both prefixes end up set, so the
  // later steps take their relocated branches.
  if (!from_environment) {
    const char *program = decoded[0].argument;
    paths.kiln_exec_prefix = relocate(program, standard_bindir_prefix, standard_exec_prefix);
    paths.kiln_libexec_prefix = relocate(program, standard_bindir_prefix, standard_libexec_prefix);
    // Only a relocated prefix is exported; otherwise the variable stays absent and
    // kiln_exec_prefix unset, which selects the configured directories in add_standard_prefixes.
    if (paths.kiln_exec_prefix)
      xputenv("KILN_EXEC_PREFIX=" + *paths.kiln_exec_prefix, options);
    return;
  }
  paths.kiln_exec_prefix = from_environment;
  // The appended word stands for a program inside the exec directory.
  paths.kiln_libexec_prefix = relocate(std::string(from_environment) + "kiln", standard_exec_prefix,
                                       standard_libexec_prefix)
                                  .value_or(standard_libexec_prefix);
}

void report_unusable_exec_prefix() {
  const char *value = std::getenv("KILN_EXEC_PREFIX");
  if (!value)
    return;
  // The value is used as it is, with names appended: it must end in a
  // separator, and what it names must be a directory. One that does not
  // exist is fine: the driver exports the directory beside its bin
  // directory whether it exists or not, and the program directory found
  // from it may exist all the same.
  if (*value == '\0') {
    error("KILN_EXEC_PREFIX is set but empty");
    return;
  }
  if (!ends_in_separator(value)) {
    error("KILN_EXEC_PREFIX %qs does not end in %<%c%>", value, host::dir_separator);
    return;
  }
  struct stat st;
  // Folds two failures into one errno value: the one stat reports, or ENOTDIR when stat succeeds
  // on something else, such as a regular file. 0 means a directory.
  int problem = stat(value, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (problem != 0 && problem != ENOENT) {
    // %m prints the text for errno, which stat does not set in the ENOTDIR case, so the chosen
    // value is stored first.
    errno = problem;
    error("KILN_EXEC_PREFIX %qs is not a usable directory: %m", value);
  }
}

void add_relocated_prefixes(search_paths &paths) {
  if (!paths.kiln_exec_prefix)
    return;
  // An exec prefix ending in "/lib/kiln/" lies in the installation prefix
  // before that tail.
  const std::string &prefix = *paths.kiln_exec_prefix;
  constexpr std::string_view tail = "/lib/kiln/";
  // For "/opt/k/lib/kiln/" the length is 16 and the tail takes 10, leaving "/opt/k". The size
  // check keeps the pointer arithmetic from starting before the text.
  size_t length = prefix.size();
  if (length >= tail.size() &&
      host::filename_ncmp(prefix.c_str() + length - tail.size(), tail.data(), tail.size()) == 0)
    length -= tail.size();
  // Without its trailing separator, as the configured prefix is written, so
  // that update_path recognises the directories below it and KILN_ROOT and
  // ASMLINK_ROOT can redirect a relocated installation too.
  host::set_std_prefix(std::string_view(prefix).substr(0, length));
  // Tested separately because the two prefixes are derived independently when they come from the
  // program name.
  if (paths.kiln_libexec_prefix)
    add_prefix(paths.exec_prefixes, *paths.kiln_libexec_prefix, "KILN", ORDER_STANDARD,
               SUFFIX_AND_PLAIN, false);
  add_prefix(paths.startfile_prefixes, prefix, "KILN", ORDER_STANDARD, SUFFIX_AND_PLAIN, false);
}

void add_environment_prefixes(search_paths &paths) {
  if (const char *compiler_path = std::getenv("COMPILER_PATH")) {
    for (const std::string &directory : path_list_directories(compiler_path)) {
      add_prefix(paths.exec_prefixes, directory, nullptr, ORDER_STANDARD, SUFFIX_AND_PLAIN, false);
      add_prefix(paths.include_prefixes, directory, nullptr, ORDER_STANDARD, SUFFIX_AND_PLAIN,
                 false);
    }
  }
  // LIBRARY_PATH and LPATH would add start-file directories in a native
  // configuration; the driver is a cross driver until the specs files are
  // read, which happens later, so they are never read.
}

void add_b_option_prefix(search_paths &paths, const char *arg) {
  // An existing directory needs the separator because lookup simply appends names. Anything else
  // stays as written: "out/pre-" is then a file-name prefix, and looking up "as" tries
  // "out/pre-as".
  std::string directory = arg;
  if (!ends_in_separator(directory) && is_directory(directory, false))
    directory += host::dir_separator;
  for (path_prefix *list :
       {&paths.exec_prefixes, &paths.startfile_prefixes, &paths.include_prefixes})
    add_prefix(*list, directory, nullptr, ORDER_B_OPTION, SUFFIX_AND_PLAIN, false);
}

void add_standard_prefixes(search_paths &paths) {
  // A relocated installation gets its program and start-file entries from add_relocated_prefixes
  // instead, so the configured places are not searched as well.
  if (!paths.kiln_exec_prefix) {
    add_prefix(paths.exec_prefixes, standard_libexec_prefix, "KILN", ORDER_STANDARD, SUFFIX_ONLY,
               false);
    add_prefix(paths.exec_prefixes, standard_libexec_prefix, "ASMLINK", ORDER_STANDARD,
               SUFFIX_AND_MACHINE, false);
    add_prefix(paths.exec_prefixes, standard_exec_prefix, "ASMLINK", ORDER_STANDARD,
               SUFFIX_AND_MACHINE, false);
    add_prefix(paths.startfile_prefixes, standard_exec_prefix, "ASMLINK", ORDER_STANDARD,
               SUFFIX_ONLY, false);
  }
  // The target's own directory beside the installation's bin directory.
  std::string tooldir = paths.kiln_exec_prefix.value_or(standard_exec_prefix) + machine_suffix +
                        tooldir_base_prefix + just_machine_suffix;
  add_prefix(paths.exec_prefixes, tooldir + "bin/", "ASMLINK", ORDER_STANDARD, SUFFIX_AND_PLAIN,
             false);
  add_prefix(paths.startfile_prefixes, tooldir + "lib/", "ASMLINK", ORDER_STANDARD,
             SUFFIX_AND_PLAIN, true);
}

void add_machine_and_startfile_prefixes(search_paths &paths, const command_line_state &line,
                                        const static_spec_values &specs,
                                        const spec_words_evaluator &words_of,
                                        const kiln_options &options) {
  if (is_native(specs) && *specs.md_exec_prefix)
    add_prefix(paths.exec_prefixes, specs.md_exec_prefix, "KILN", ORDER_STANDARD, SUFFIX_AND_PLAIN,
               false);

  // The suffixes are settled before any start-file directory is added, because
  // add_sysrooted_prefix copies the suffix into the stored path.
  if (auto suffix =
          sysroot_suffix_from_spec(words_of, options, specs.sysroot_suffix_spec,
                                   "spec failure: more than one arg to SYSROOT_SUFFIX_SPEC"))
    paths.target_sysroot_suffix = suffix;
  if (auto suffix = sysroot_suffix_from_spec(
          words_of, options, specs.sysroot_hdrs_suffix_spec,
          "spec failure: more than one arg to SYSROOT_HEADERS_SUFFIX_SPEC"))
    paths.target_sysroot_hdrs_suffix = suffix;

  // Words from the spec replace all the built-in start-file directories below, even when the list
  // is empty. A failed evaluation does not return here and uses the built-in ones.
  if (auto words = startfile_prefix_words(specs, words_of)) {
    for (const std::string &word : *words)
      add_sysrooted_prefix(paths.startfile_prefixes, line, word, "ASMLINK", ORDER_STANDARD,
                           SUFFIX_AND_PLAIN, true, paths.target_sysroot_suffix);
    return;
  }
  // A cross driver without a system root would otherwise search the host's own "/lib/" and
  // "/usr/lib/" for target libraries.
  if (!is_native(specs) && !line.target_system_root)
    return;
  for (const char *md_prefix : {specs.md_startfile_prefix, specs.md_startfile_prefix_1})
    if (*md_prefix)
      add_sysrooted_prefix(paths.startfile_prefixes, line, md_prefix, "KILN", ORDER_STANDARD,
                           SUFFIX_AND_PLAIN, true, paths.target_sysroot_suffix);
  // The standard start-file directory is relative to the installation, so
  // it is no directory of a target system.
  if (is_native(specs))
    add_prefix(paths.startfile_prefixes,
               paths.kiln_exec_prefix.value_or(standard_exec_prefix) + machine_suffix +
                   standard_startfile_prefix,
               nullptr, ORDER_STANDARD, SUFFIX_AND_PLAIN, true);
  for (const char *system_dir : {standard_startfile_prefix_1, standard_startfile_prefix_2})
    add_sysrooted_prefix(paths.startfile_prefixes, line, system_dir, "ASMLINK", ORDER_STANDARD,
                         SUFFIX_AND_PLAIN, true, paths.target_sysroot_suffix);
}

// Must run once, after add_standard_prefixes and add_machine_and_startfile_prefixes: both append
// machine_suffix themselves and would otherwise produce it twice.
void append_machine_suffix_to_exec_prefix(search_paths &paths) {
  if (paths.kiln_exec_prefix)
    *paths.kiln_exec_prefix += machine_suffix;
}

void add_prefix(path_prefix &list, std::string_view directory, const char *key,
                prefix_order order_class, prefix_suffix_rule suffix_rule, bool os_multilib_dir) {
  // Stops at the first entry of a higher class, so equal classes keep insertion order. With
  // classes 0, 1, 1 a new 0 goes to index 1: behind the earlier -B directory, ahead of the
  // standard ones, however late it is added.
  auto after_class =
      std::find_if(list.entries.begin(), list.entries.end(),
                   [&](const prefix_entry &e) { return e.order_class > order_class; });
  list.entries.insert(after_class, prefix_entry{host::update_path(directory, key), suffix_rule,
                                                order_class, os_multilib_dir});
}

void add_sysrooted_prefix(path_prefix &list, const command_line_state &line,
                          std::string_view directory, const char *key, prefix_order order_class,
                          prefix_suffix_rule suffix_rule, bool os_multilib_dir,
                          const std::optional<std::string> &sysroot_suffix) {
  if (!host::is_absolute_path(directory))
    fatal_error("system path %qs is not absolute", std::string(directory).c_str());
  // Without a system root the suffix is ignored and the caller's `key` applies; below a system
  // root the key is "KILN" whatever the caller passed.
  if (!line.target_system_root) {
    add_prefix(list, directory, key, order_class, suffix_rule, os_multilib_dir);
    return;
  }
  std::string rooted = *line.target_system_root;
  // `directory` is absolute and brings its own leading separator. Root "/sr/", suffix "/v7" and
  // "/usr/lib/" give "/sr/v7/usr/lib/"; a root of "/" shrinks to nothing and leaves the directory
  // absolute.
  if (ends_in_separator(rooted))
    rooted.pop_back();
  rooted += sysroot_suffix.value_or("");
  rooted += directory;
  add_prefix(list, rooted, "KILN", order_class, suffix_rule, os_multilib_dir);
}

std::optional<std::string> for_each_path(const path_prefix &list,
                                         const multilib_selection &multilib, bool do_multilibs,
                                         const path_callback &callback) {
  // Take a plain entry "/p/", multi_dir "m32/", no OS or multiarch directory, and M/V/ as machine
  // suffix. The first pass tries "/p/M/V/m32/" and "/p/m32/", the second "/p/M/V/" and "/p/". The
  // whole list is tried with multilibs before any entry is tried without.
  std::optional<std::string> multi_dir, multi_os_dir;
  if (do_multilibs) {
    multi_dir = multilib_subdirectory(multilib.multilib_dir);
    multi_os_dir = multilib_subdirectory(multilib.multilib_os_dir);
  }
  std::optional<std::string> multiarch;
  if (multilib.multiarch_dir)
    multiarch = *multilib.multiarch_dir + host::dir_separator;

  // The second pass, when the first found nothing with multilib
  // directories, drops each of them; where a kind did not exist, the first
  // pass already tried those candidates, and they are skipped.
  bool skip_multi_dir = false, skip_multi_os_dir = false;
  for (;;) {
    // Rebuilt in each pass because multi_dir may have been dropped since the last one.
    const std::string machine = machine_suffix + multi_dir.value_or("");
    const std::string just_machine = just_machine_suffix + multi_dir.value_or("");
    for (const prefix_entry &entry : list.entries) {
      const std::string &dir = entry.directory;
      std::vector<std::string> candidates;
      if (!skip_multi_dir) {
        candidates.push_back(dir + machine);
        if (entry.suffix_rule == SUFFIX_AND_MACHINE)
          candidates.push_back(dir + just_machine);
        if (entry.suffix_rule == SUFFIX_AND_PLAIN && multiarch)
          candidates.push_back(dir + *multiarch);
      }
      // The plain form depends on one multilib kind only, chosen by the entry, so it is skipped by
      // that kind's flag. The machine forms above always follow the compiler's directory.
      if (entry.suffix_rule == SUFFIX_AND_PLAIN &&
          !(entry.os_multilib_dir ? skip_multi_os_dir : skip_multi_dir))
        candidates.push_back(dir + (entry.os_multilib_dir ? multi_os_dir : multi_dir).value_or(""));
      for (const std::string &candidate : candidates)
        if (std::optional<std::string> result = callback(candidate))
          return result;
    }
    // Both are unset after the second pass at the latest, which bounds the loop to two passes;
    // with no multilib directories there is just one.
    if (!multi_dir && !multi_os_dir)
      return std::nullopt;
    if (multi_dir)
      multi_dir.reset();
    else
      skip_multi_dir = true;
    if (multi_os_dir)
      multi_os_dir.reset();
    else
      skip_multi_os_dir = true;
  }
}

std::optional<std::string> find_a_file(const path_prefix &list, const multilib_selection &multilib,
                                       std::string_view name, int mode, bool do_multilibs) {
  if (host::is_absolute_path(name)) {
    std::string path(name);
    if (access(path.c_str(), mode) == 0)
      return path;
    return std::nullopt;
  }
  return for_each_path(list, multilib, do_multilibs,
                       [&](const std::string &dir) -> std::optional<std::string> {
                         std::string path = dir + std::string(name);
                         // On a host with an executable suffix such as ".exe", "as.exe" is
                         // preferred to "as" in the same directory, and both are tried before the
                         // next directory.
                         if (mode == X_OK && *host::host_executable_suffix) {
                           std::string with_suffix = path + host::host_executable_suffix;
                           if (access_check(with_suffix.c_str(), mode) == 0)
                             return with_suffix;
                         }
                         if (access_check(path.c_str(), mode) == 0)
                           return path;
                         return std::nullopt;
                       });
}

std::string find_file(const search_paths &paths, const multilib_selection &multilib,
                      std::string_view name) {
  // The caller cannot tell a miss from the result alone: an unfound "crt1.o" comes back as
  // "crt1.o".
  return find_a_file(paths.startfile_prefixes, multilib, name, R_OK, true)
      .value_or(std::string(name));
}

std::string build_search_list(const path_prefix &list, const multilib_selection &multilib,
                              std::string_view variable_name, bool check_dir, bool do_multilibs) {
  std::string result(variable_name);
  result += '=';
  bool first = true;
  // The callback returns nothing even after recording a directory, so enumeration runs to the end
  // and the list holds the multilib candidates followed by those without. If none qualifies the
  // result is just "NAME=".
  for_each_path(list, multilib, do_multilibs,
                [&](const std::string &dir) -> std::optional<std::string> {
                  if (check_dir && !is_directory(dir, false))
                    return std::nullopt;
                  if (!first)
                    result += host::path_separator;
                  result += dir;
                  first = false;
                  return std::nullopt;
                });
  return result;
}

void putenv_from_prefixes(const path_prefix &list, const multilib_selection &multilib,
                          std::string_view variable_name, bool do_multilibs,
                          const kiln_options &options) {
  xputenv(build_search_list(list, multilib, variable_name, true, do_multilibs), options);
}

bool is_directory(std::string_view path, bool linker) {
  std::string probe(path);
  if (!ends_in_separator(probe))
    probe += host::dir_separator;
  // The "/." ending makes stat fail for a regular file, and lets "/usr/lib" and "/usr/lib/"
  // compare equal to the same literal below.
  probe += '.';
  if (linker && (host::filename_cmp(probe.c_str(), "/lib/.") == 0 ||
                 host::filename_cmp(probe.c_str(), "/usr/lib/.") == 0))
    return false;
  struct stat st;
  return stat(probe.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int access_check(const char *path, int mode) {
  // Execute permission on a directory means it can be searched, so access alone would accept a
  // directory named like the program and end the lookup there.
  if (mode == X_OK) {
    struct stat st;
    if (stat(path, &st) != 0 || S_ISDIR(st.st_mode))
      return -1;
  }
  return access(path, mode);
}
