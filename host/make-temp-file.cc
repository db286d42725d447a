#include "host/make-temp-file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "host/host-conventions.h"
#include "host/strsignal.h"
#include "host/xmalloc.h"

namespace host {

namespace {

constexpr std::string_view letters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view placeholder = "XXXXXX";
constexpr int max_attempts = 32767;

// State of the name generator; it advances with every call and is never reset.
std::uint64_t value = 0;

bool is_writable_directory(const char *dir) {
  struct stat st;
  return dir != nullptr && *dir != '\0' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) &&
         access(dir, W_OK | X_OK) == 0;
}

std::string find_tmpdir() {
  std::string dir;
  if (const char *env = std::getenv("TMPDIR"); is_writable_directory(env))
    dir = env;
  else if (is_writable_directory("/tmp"))
    dir = "/tmp";
  else
    dir = ".";
  if (!is_dir_separator(dir.back()))
    dir += dir_separator;
  return dir;
}

// Each part is taken as a signed 32-bit number widened to 64 bits.
std::uint64_t random_time_bits() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  const auto usec = static_cast<std::int64_t>(static_cast<std::int32_t>(tv.tv_usec));
  const auto sec = static_cast<std::int64_t>(static_cast<std::int32_t>(tv.tv_sec));
  const auto pid = static_cast<std::int64_t>(static_cast<std::int32_t>(getpid()));
  return (static_cast<std::uint64_t>(usec) << 16) ^ static_cast<std::uint64_t>(sec) ^
         static_cast<std::uint64_t>(pid);
}

void fill_placeholder(char *x, std::uint64_t v) {
  for (std::size_t i = 0; i < placeholder.size(); ++i) {
    x[i] = letters[v % letters.size()];
    v /= letters.size();
  }
}

// A full or unwritable temporary directory must not crash the driver and
// leave files behind: the report ends through xexit, so that the exit-time
// clean-up still deletes every temporary file registered so far. It names
// the program (once one is set) and the system's reason.
[[noreturn]] void temp_file_failure(const char *dir, int error) {
  const char *program = xmalloc_program_name();
  std::fprintf(stderr, "%s%sCannot create temporary file in %s: %s\n", program,
               *program ? ": error: " : "", dir, xstrerror(error));
  std::fputs("compilation terminated.\n", stderr);
  xexit(1);
}

}  // namespace

const char *choose_tmpdir() {
  static const std::string memoized_tmpdir = find_tmpdir();
  return memoized_tmpdir.c_str();
}

int mkstemps(char *templ, int suffix_len) {
  const std::size_t len = std::strlen(templ);
  if (suffix_len < 0 || len < placeholder.size() + static_cast<std::size_t>(suffix_len))
    return -1;
  char *x = templ + len - suffix_len - placeholder.size();
  if (std::string_view(x, placeholder.size()) != placeholder)
    return -1;

  value += random_time_bits();
  for (int attempt = 0; attempt < max_attempts; ++attempt) {
    fill_placeholder(x, value);
    const int fd = open(templ, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0)
      return fd;
    if (errno != EEXIST && errno != EISDIR)
      break;
    value += 7777;
  }
  templ[0] = '\0';
  return -1;
}

std::string make_temp_file(const char *suffix) {
  const char *dir = choose_tmpdir();
  const std::string_view suffix_text = suffix ? suffix : "";
  std::string name = std::string(dir) + "cc" + std::string(placeholder) + std::string(suffix_text);

  const int fd = mkstemps(name.data(), static_cast<int>(suffix_text.size()));
  if (fd < 0)
    temp_file_failure(dir, errno);
  if (close(fd) != 0) {
    // The file is not registered for deletion yet, so remove it here.
    const int error = errno;
    unlink(name.c_str());
    temp_file_failure(dir, error);
  }
  return name;
}

}  // namespace host
