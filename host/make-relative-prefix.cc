/*
 * Computes a relocated directory purely by comparing path components, without checking that the
 * result exists. Both public functions share one routine and differ only in whether the program
 * path is canonicalized first. That routine finds the program, splits all three paths, then joins
 * the program's directory, one ".." for each unshared bin component, and the unshared rest of the
 * prefix. Components keep their separators, so "bin" and "bin/" count as different.
 */
#include "host/make-relative-prefix.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "host/filename.h"
#include "host/host-conventions.h"
#include "host/lrealpath.h"

namespace host {

std::vector<std::string> split_directories(std::string_view text) {
  std::vector<std::string> components;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the last separator of a run ends a component, so joining the components gives back the
    // exact text.
    bool ends_run =
        is_dir_separator(text[i]) && (i + 1 == text.size() || !is_dir_separator(text[i + 1]));
    if (ends_run) {
      components.emplace_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < text.size())
    components.emplace_back(text.substr(start));
  return components;
}

namespace {

bool is_regular_file(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The first regular file named `name` in a directory of PATH, or unset. An
// empty element of PATH stands for the current directory.
std::optional<std::string> find_on_path(std::string_view name) {
  const char *path = std::getenv("PATH");
  if (!path)
    return std::nullopt;
  std::string_view rest = path;
  for (;;) {
    // At the last element `end` is npos, and substr then takes all that is left.
    size_t end = rest.find(path_separator);
    std::string candidate(rest.substr(0, end));
    if (candidate.empty())
      candidate = ".";
    if (!is_dir_separator(candidate.back()))
      candidate += dir_separator;
    candidate += name;
    // A directory of this name also counts as existing; the regular-file test below rejects it and
    // the search goes on.
    if (!exists(candidate))
      candidate += host_executable_suffix;
    if (is_regular_file(candidate))
      return candidate;
    if (end == std::string_view::npos)
      return std::nullopt;
    rest.remove_prefix(end + 1);
  }
}

std::optional<std::string> make_relative_prefix_1(std::string_view program_name,
                                                  std::string_view bin_prefix,
                                                  std::string_view prefix, bool resolve_links) {
  std::string program(program_name);
  // lbasename points into its argument, so equal pointers mean the name holds no separator.
  if (lbasename(program.c_str()) == program.c_str())
    program = find_on_path(program).value_or(program);
  if (resolve_links)
    program = lrealpath(program.c_str());

  std::vector<std::string> prog_dirs = split_directories(program);
  std::vector<std::string> bin_dirs = split_directories(bin_prefix);
  std::vector<std::string> prefix_dirs = split_directories(prefix);
  // Checked before pop_back, which must not run on an empty vector.
  if (prog_dirs.empty() || bin_dirs.empty() || prefix_dirs.empty())
    return std::nullopt;
  prog_dirs.pop_back();  // the program's own file name

  // A program still in its configured bin directory needs no relocation.
  if (prog_dirs == bin_dirs)
    return std::nullopt;

  // For /opt/k/bin/kiln with bin prefix /usr/local/bin/ and prefix /usr/local/lib/kiln/, the
  // shared components are "/", "usr/" and "local/", so `common` is 3 and the result is
  // /opt/k/bin/../lib/kiln/.
  auto [bin_end, prefix_end] =
      std::mismatch(bin_dirs.begin(), bin_dirs.end(), prefix_dirs.begin(), prefix_dirs.end());
  size_t common = size_t(bin_end - bin_dirs.begin());
  // Two absolute paths normally share at least "/", so this mainly catches a relative path paired
  // with an absolute one.
  if (common == 0)
    return std::nullopt;

  std::string result;
  for (const std::string &dir : prog_dirs)
    result += dir;
  for (size_t i = common; i < bin_dirs.size(); ++i)
    result += std::string("..") + dir_separator;
  for (auto it = prefix_end; it != prefix_dirs.end(); ++it)
    result += *it;
  // The ".." components stay in the result; nothing here normalizes them.
  return result;
}

}  // namespace

std::optional<std::string> make_relative_prefix(std::string_view program_name,
                                                std::string_view bin_prefix,
                                                std::string_view prefix) {
  return make_relative_prefix_1(program_name, bin_prefix, prefix, true);
}

std::optional<std::string> make_relative_prefix_ignore_links(std::string_view program_name,
                                                             std::string_view bin_prefix,
                                                             std::string_view prefix) {
  return make_relative_prefix_1(program_name, bin_prefix, prefix, false);
}

}  // namespace host
