// Search prefixes and file lookup. Kiln never relies on the system's program
// path to find the compilers proper, the assembler, the linker wrapper, start
// files, libraries or specs files: it keeps three ordered lists of directory
// prefixes (programs, start files and libraries, include directories), fills
// them from the installation layout (relocated to wherever the driver really
// is), from the environment and from -B options, and looks a file up by
// trying every prefix with the target's machine and version subdirectories
// and the multilib subdirectories. The same lists are exported to the
// children as COMPILER_PATH and LIBRARY_PATH.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configuration.h"
#include "options/opts-decode.h"

struct kiln_options;
struct multilib_selection;
struct static_spec_values;

// The installation layout below the configured prefix.
inline constexpr const char *spec_machine = KILN_TARGET_MACHINE;
inline constexpr const char *spec_version = KILN_VERSION;
inline constexpr const char *standard_exec_prefix = KILN_PREFIX "/lib/kiln/";
inline constexpr const char *standard_libexec_prefix = KILN_PREFIX "/libexec/kiln/";
inline constexpr const char *standard_bindir_prefix = KILN_PREFIX "/bin/";
inline constexpr const char *standard_startfile_prefix = "../../../";
inline constexpr const char *standard_startfile_prefix_1 = "/lib/";
inline constexpr const char *standard_startfile_prefix_2 = "/usr/lib/";
// From the machine/version directory below standard_exec_prefix up to the
// installation prefix, where the target's own bin and lib directories are.
inline constexpr const char *tooldir_base_prefix = "../../../../";
// The target- and version-specific subdirectory of a prefix, and the
// target-only one.
inline constexpr const char *machine_suffix = KILN_TARGET_MACHINE "/" KILN_VERSION "/";
inline constexpr const char *just_machine_suffix = KILN_TARGET_MACHINE "/";

struct command_line_state;

// Entries of a lower class come first: -B directories precede all others.
enum prefix_order { ORDER_B_OPTION = 0, ORDER_STANDARD = 1 };

// Which forms of a prefix are tried (`prefix_entry::suffix_rule`).
enum prefix_suffix_rule {
  SUFFIX_AND_PLAIN = 0,    // the machine/version subdirectory, then the directory itself
  SUFFIX_ONLY = 1,         // only the machine/version subdirectory
  SUFFIX_AND_MACHINE = 2,  // the machine/version, then the machine-only subdirectory
};

struct prefix_entry {
  // Translated by update_path. Ends in "/", except for a -B argument that
  // names no directory, which is a plain file-name prefix.
  std::string directory;
  prefix_suffix_rule suffix_rule;
  prefix_order order_class;
  // The directory itself is tried with the OS multilib directory rather
  // than the compiler's.
  bool os_multilib_dir;
};

// One ordered list of prefixes.
struct path_prefix {
  std::vector<prefix_entry> entries;  // in search order
  const char *list_name;
};

// The search lists of one run and where the installation is. The run's
// context (driver/run-context.h) holds one; a test makes its own.
struct search_paths {
  path_prefix exec_prefixes{{}, "exec"};            // programs
  path_prefix startfile_prefixes{{}, "startfile"};  // start files, libraries, specs files
  path_prefix include_prefixes{{}, "include"};      // directories for %I

  // Where the installation really is, when that is not its configured
  // place: PREFIX/lib/kiln/ and PREFIX/libexec/kiln/ relocated. The exec
  // prefix is unset when the installation is not relocated; the libexec
  // prefix is then the configured one.
  std::optional<std::string> kiln_exec_prefix;
  std::optional<std::string> kiln_libexec_prefix;

  // Appended to the system root (--sysroot=) for libraries and for headers;
  // set from sysroot_suffix_spec and sysroot_hdrs_suffix_spec.
  std::optional<std::string> target_sysroot_suffix;
  std::optional<std::string> target_sysroot_hdrs_suffix;
};

// The steps that set up the lists, in the order the driver calls them.

// From KILN_EXEC_PREFIX or the driver's own location (decoded[0] is the
// program name); with -no-canonical-prefixes anywhere in `decoded` symbolic
// links are not resolved. A location derived from the program name is
// exported as KILN_EXEC_PREFIX for the children (echoed under the -v of
// `options`).
void relocate_installation(search_paths &paths, const std::vector<cl_decoded_option> &decoded,
                           const kiln_options &options);
// Reports a KILN_EXEC_PREFIX that cannot serve as the installation's
// directory (empty, not ending in a separator, not a directory) as an error.
void report_unusable_exec_prefix();
// The relocated directories become the standard prefix of update_path and
// the first program and start-file prefixes.
void add_relocated_prefixes(search_paths &paths);
// The directories of COMPILER_PATH, for programs and include files.
void add_environment_prefixes(search_paths &paths);
// A -B argument, for programs, start files and include files, ahead of every
// standard directory.
void add_b_option_prefix(search_paths &paths, const char *arg);
// The configured directories (when not relocated) and the target's own bin
// and lib directories.
void add_standard_prefixes(search_paths &paths);
// The words a spec gives, or unset when its evaluation fails.
using spec_words_evaluator =
    std::function<std::optional<std::vector<std::string>>(const char *spec)>;
// After the specs files: the machine-description and start-file directories
// and the sysroot suffixes, as the named specs `specs` say; `words_of`
// evaluates them (the spec language lies above the search lists). The
// system root is the one `line` gives; --no-sysroot-suffix in `options`
// turns the suffixes off.
void add_machine_and_startfile_prefixes(search_paths &paths, const command_line_state &line,
                                        const static_spec_values &specs,
                                        const spec_words_evaluator &words_of,
                                        const kiln_options &options);
// The relocated exec prefix gets the machine/version subdirectory.
void append_machine_suffix_to_exec_prefix(search_paths &paths);

// Inserts `directory`, translated by update_path with `key` ("KILN",
// "ASMLINK" or null), after the last entry whose class is not above
// `order_class`.
void add_prefix(path_prefix &list, std::string_view directory, const char *key,
                prefix_order order_class, prefix_suffix_rule suffix_rule, bool os_multilib_dir);

// add_prefix for a directory of the target system: it must be absolute
// (fatal error otherwise) and moves below the system root, with
// `sysroot_suffix` after it, when `line` sets one.
void add_sysrooted_prefix(path_prefix &list, const command_line_state &line,
                          std::string_view directory, const char *key, prefix_order order_class,
                          prefix_suffix_rule suffix_rule, bool os_multilib_dir,
                          const std::optional<std::string> &sysroot_suffix);

// Receives each candidate directory; a result ends the enumeration.
using path_callback = std::function<std::optional<std::string>(const std::string &directory)>;

// Calls `callback` with every candidate directory of `list` in search order,
// the subdirectories of `multilib` included when `do_multilibs` is set (its
// multiarch directory always), and returns the first result. When nothing
// is found with multilib subdirectories, the candidates without them are
// tried.
std::optional<std::string> for_each_path(const path_prefix &list,
                                         const multilib_selection &multilib, bool do_multilibs,
                                         const path_callback &callback);

// The first file `name` in a candidate directory of `list` that passes
// access_check with `mode` (R_OK or X_OK); an absolute name is only checked.
std::optional<std::string> find_a_file(const path_prefix &list, const multilib_selection &multilib,
                                       std::string_view name, int mode, bool do_multilibs);

// `name` as found for reading among the start-file prefixes (multilib
// subdirectories included), else `name` itself.
std::string find_file(const search_paths &paths, const multilib_selection &multilib,
                      std::string_view name);

// "NAME=" and the candidate directories of `list`, separated by the host's
// path-list separator; with `check_dir` only those that are directories.
std::string build_search_list(const path_prefix &list, const multilib_selection &multilib,
                              std::string_view variable_name, bool check_dir, bool do_multilibs);

// Exports the existing candidate directories of `list` as `variable_name`
// (echoed under the -v of `options`).
void putenv_from_prefixes(const path_prefix &list, const multilib_selection &multilib,
                          std::string_view variable_name, bool do_multilibs,
                          const kiln_options &options);

// Whether `path` names a directory. With `linker` set, the directories the
// linker searches by itself (/lib/ and /usr/lib/) do not count.
bool is_directory(std::string_view path, bool linker);

// 0 when `path` may be accessed with `mode`. For X_OK it must also be
// something other than a directory.
int access_check(const char *path, int mode);
