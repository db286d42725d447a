#include "host/file-identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "host/host-conventions.h"

namespace host {

namespace {

std::string current_directory() {
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string(1, dir_separator);
}

std::vector<std::string> components(const std::string &path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(dir_separator, start);
    if (end == std::string::npos)
      end = path.size();
    if (end > start)
      parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string resolved(const std::string &path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

std::string joined(const std::string &directory, const std::string &entry) {
  return directory + (directory.back() == dir_separator ? "" : std::string(1, dir_separator)) +
         entry;
}

// `entry` in the resolved directory `directory`, resolved; empty when it
// reaches nothing. Only a symbolic link needs more than a look at the entry
// itself.
std::string resolved_entry(const std::string &directory, const std::string &entry) {
  std::string path = joined(directory, entry);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return std::string();
  return S_ISLNK(st.st_mode) ? resolved(path) : path;
}

}  // namespace

std::string normalized_real_path(const char *name) {
  std::string path = name;
  if (!is_absolute_path(path))
    path = current_directory() + dir_separator + path;
  // The longest leading part that exists is resolved; the components after
  // it reach nothing, so only their letters can be normalized.
  std::string result(1, dir_separator);
  bool resolving = true;
  for (const std::string &part : components(path)) {
    if (part == ".")
      continue;
    if (part == "..") {
      // What is left is resolved or reaches nothing: its parent is lexical.
      size_t cut = result.find_last_of(dir_separator);
      result.resize(cut == 0 ? 1 : cut);
      continue;
    }
    std::string real = resolving ? resolved_entry(result, part) : std::string();
    resolving = !real.empty();
    result = resolving ? real : joined(result, part);
  }
  return result;
}

file_identity identify_file(const char *name) {
  file_identity identity;
  struct stat st;
  if (stat(name, &st) == 0) {
    identity.exists = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
  } else {
    identity.path = normalized_real_path(name);
  }
  return identity;
}

}  // namespace host
