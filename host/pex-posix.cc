// The process layer's operations on a POSIX host: children are started with
// posix_spawn from the argument vector as it is (never through a shell),
// pipes are close-on-exec so that a child holds only its own three streams,
// and waiting reports the host's own status word and the child's real times.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/pex-common.h"

extern char **environ;

namespace host {

namespace {

pid_t posix_exec_child(int flags, const char *program, const char *const *argv, int in, int out,
                       int err, const char **errmsg, int *errnum) {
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
                   ? posix_spawnp(&child, program, &actions, nullptr, args, environ)
                   : posix_spawn(&child, program, &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    // The program's name, so that the driver's report names what could not
    // be started.
    *errmsg = program;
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

int posix_wait(pid_t child, int *status, process_times *times, const char **errmsg,
               int *errnum) {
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

int posix_pipe(int fds[2], bool) { return pipe2(fds, O_CLOEXEC); }

}  // namespace

const pex_operations pex_host_operations = {posix_exec_child, posix_close, posix_wait,
                                            posix_pipe};

}  // namespace host
