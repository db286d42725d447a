// The process layer's operations on a POSIX host: children are started with
// posix_spawn from the argument vector as it is (never through a shell),
// pipes are close-on-exec so that a child holds only its own three streams,
// and waiting reports the host's own status word and the child's real times.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/pex-common.h"

extern char **environ;

namespace host {

namespace {

// The file that starting `program` ran: the name itself when it has a
// slash or no search is made, else the first PATH entry that holds an
// executable of that name (as the search does); empty when there is none.
std::string started_file(int flags, const char *program) {
  if (!(flags & PEX_RUN_SEARCH) || std::strchr(program, '/') != nullptr)
    return program;
  const char *path = std::getenv("PATH");
  std::string_view list = path ? path : "/bin:/usr/bin";
  for (;;) {
    const std::size_t colon = list.find(':');
    std::string dir(list.substr(0, colon));
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos)
      return "";
    list.remove_prefix(colon + 1);
  }
}

// The interpreter that the "#!" line of `file` names, or empty when the file
// has none.
std::string script_interpreter(const std::string &file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return "";
  char line[256];
  const ssize_t n = read(fd, line, sizeof line);
  ::close(fd);
  if (n < 3 || line[0] != '#' || line[1] != '!')
    return "";
  const std::string_view text(line + 2, std::size_t(n) - 2);
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos)
    return "";
  return std::string(text.substr(start, text.find_first_of(" \t\n", start) - start));
}

// The report of a program that could not be started: its name, or, when it
// is a script whose interpreter is missing (the kernel's error is then that
// of a missing file, as if the program itself were missing), the script and
// its interpreter.
const char *start_failure_message(int flags, const char *program, int error) {
  static std::string message;
  message = program;
  if (error != ENOENT && error != EACCES)
    return message.c_str();
  const std::string file = started_file(flags, program);
  if (file.empty())
    return message.c_str();
  const std::string interpreter = script_interpreter(file);
  if (!interpreter.empty() && access(interpreter.c_str(), X_OK) != 0)
    message = file + ": #! interpreter " + interpreter;
  return message.c_str();
}

pid_t posix_exec_child(int flags, const char *program, const char *const *argv, int in, int out,
                       int err, const sigset_t &signal_mask, const char **errmsg, int *errnum) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &signal_mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The layer's pipe ends are close-on-exec; the copies made here on 0, 1
  // and 2 are not.
  if (in != 0)
    posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out != 1)
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err != 2)
    posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t child;
  char *const *args = const_cast<char *const *>(argv);
  int result = (flags & PEX_RUN_SEARCH)
                   ? posix_spawnp(&child, program, &actions, &attributes, args, environ)
                   : posix_spawn(&child, program, &actions, &attributes, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    // The program's name, so that the driver's report names what could not
    // be started.
    *errmsg = start_failure_message(flags, program, result);
    *errnum = result;
    return -1;
  }
  if (in != 0)
    ::close(in);
  if (out != 1 && out != err)
    ::close(out);
  if (err != 2)
    ::close(err);
  return child;
}

int posix_close(int fd) { return ::close(fd); }

int posix_wait(pid_t child, int *status, process_times *times, const char **errmsg, int *errnum) {
  rusage usage{};
  pid_t waited;
  do
    waited = wait4(child, status, 0, &usage);
  while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    *errmsg = "wait";
    *errnum = errno;
    return -1;
  }
  times->user_secs = uint32_t(usage.ru_utime.tv_sec);
  times->user_usecs = uint32_t(usage.ru_utime.tv_usec);
  times->system_secs = uint32_t(usage.ru_stime.tv_sec);
  times->system_usecs = uint32_t(usage.ru_stime.tv_usec);
  return 0;
}

// Moves `fd` above the standard descriptors (keeping it close-on-exec), so
// that a pipe end is never taken for standard input or output; -1 on
// failure, with `fd` closed.
int above_standard_descriptors(int fd) {
  if (fd > 2)
    return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int saved_errno = errno;
  ::close(fd);
  errno = saved_errno;
  return moved;
}

int posix_pipe(int fds[2], bool) {
  int made[2];
  if (pipe2(made, O_CLOEXEC) < 0)
    return -1;
  fds[0] = above_standard_descriptors(made[0]);
  fds[1] = above_standard_descriptors(made[1]);
  if (fds[0] >= 0 && fds[1] >= 0)
    return 0;
  const int saved_errno = errno;
  for (int fd : {fds[0], fds[1]})
    if (fd >= 0)
      ::close(fd);
  errno = saved_errno;
  return -1;
}

}  // namespace

namespace {

// The kernel's limit for one argument or environment string, with its NUL.
constexpr std::size_t max_string_size = 131072;
// What the kernel takes for all of them at most, whatever the stack limit.
constexpr std::size_t max_total_size = std::size_t(6) << 20;
// Room for what the kernel adds (the program's file name, its own pointers).
constexpr std::size_t reserve = 4096;

// The room for argument and environment strings with their pointers: a
// quarter of the stack limit, within the bounds above.
std::size_t exec_room() {
  rlimit stack{};
  std::size_t room = max_total_size;
  if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
    room = std::min<std::size_t>(room, std::size_t(stack.rlim_cur / 4));
  return std::max(room, max_string_size);
}

// The room that a vector of strings takes; false when one string is too long.
bool add_vector_size(const char *const *vector, std::size_t &total) {
  for (; *vector; ++vector) {
    const std::size_t size = std::strlen(*vector) + 1;
    if (size > max_string_size)
      return false;
    total += size + sizeof(char *);
  }
  total += sizeof(char *);
  return true;
}

}  // namespace

bool pex_environment_string_fits(size_t length) { return length + 1 <= max_string_size; }

bool pex_arguments_fit(const char *const *argv) {
  std::size_t total = reserve;
  return add_vector_size(argv, total) && add_vector_size(environ, total) && total <= exec_room();
}

void pex_open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
      continue;
    // The lowest free descriptor is this one: 0 to fd - 1 are open.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      ::close(opened);
    }
  }
}

const pex_operations pex_host_operations = {posix_exec_child, posix_close, posix_wait, posix_pipe};

}  // namespace host
