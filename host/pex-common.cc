#include "host/pex-common.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <atomic>
#include <cerrno>

namespace host {

namespace {

// The children that a signal to the driver should reach too: those started
// and not yet waited for. Fixed storage, so that a signal handler can read
// it at any moment.
constexpr size_t max_tracked_children = 64;
std::atomic<pid_t> running_children[max_tracked_children];

void track(pid_t child) {
  for (std::atomic<pid_t> &slot : running_children) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, child))
      return;
  }
}

void untrack(pid_t child) {
  for (std::atomic<pid_t> &slot : running_children) {
    pid_t expected = child;
    if (slot.compare_exchange_strong(expected, 0))
      return;
  }
}

// Waits for every child not waited for yet, in start order; false if any
// wait failed.
bool wait_for_children(process_set &set, bool record_times) {
  size_t count = set.child_handles.size();
  if (set.waited_count == count)
    return true;
  set.statuses.resize(count, 0);
  if (record_times)
    set.times.resize(count, process_times{});
  bool ok = true;
  for (size_t i = set.waited_count; i < count; ++i) {
    const char *errmsg;
    int err;
    process_times times{};
    if (set.operations->wait(set.child_handles[i], &set.statuses[i], &times, &errmsg, &err) < 0)
      ok = false;
    untrack(set.child_handles[i]);
    if (record_times)
      set.times[i] = times;
  }
  set.waited_count = count;
  return ok;
}

}  // namespace

process_set::process_set(int flags, const char *caller_name, const char *temp_name_base,
                         const pex_operations *operations)
    : init_flags(flags),
      caller_name(caller_name),
      temp_name_base(temp_name_base),
      operations(operations) {}

process_set::~process_set() {
  if (pending_input > 0)
    operations->close(pending_input);
  wait_for_children(*this, false);
}

std::unique_ptr<process_set> pex_init(int flags, const char *caller_name,
                                      const char *temp_name_base) {
  return std::make_unique<process_set>(flags, caller_name, temp_name_base, &pex_host_operations);
}

const char *pex_run(process_set &set, int flags, const char *program, const char *const *argv,
                    const char *outname, const char *errname, int *err) {
  *err = 0;
  int in = set.pending_input;
  if (in < 0)
    return "pipeline already complete";
  int out = 1;
  if (flags & PEX_RUN_LAST) {
    set.pending_input = -1;
  } else if (set.init_flags & PEX_INIT_USE_PIPES) {
    int fds[2];
    if (set.operations->pipe(fds, flags & PEX_RUN_BINARY_OUTPUT) < 0) {
      *err = errno;
      return "pipe";
    }
    out = fds[1];
    set.pending_input = fds[0];
  }
  int errdes = (flags & PEX_RUN_STDERR_TO_STDOUT) ? out : 2;

  // Signals wait while the child starts and until it is tracked: a handler
  // that ran in between would end the driver and leave that child running.
  // The child gets the mask the driver had.
  sigset_t every_signal, driver_mask;
  sigfillset(&every_signal);
  pthread_sigmask(SIG_BLOCK, &every_signal, &driver_mask);
  const char *errmsg;
  pid_t child =
      set.operations->exec_child(flags, program, argv, in, out, errdes, driver_mask, &errmsg, err);
  if (child >= 0)
    track(child);
  pthread_sigmask(SIG_SETMASK, &driver_mask, nullptr);
  if (child < 0) {
    if (in != 0)
      set.operations->close(in);
    if (out != 1)
      set.operations->close(out);
    return errmsg;
  }
  set.child_handles.push_back(child);
  return nullptr;
}

bool pex_get_status(process_set &set, int count, int *vector) {
  if (!wait_for_children(set, set.init_flags & PEX_INIT_RECORD_TIMES))
    return false;
  for (int i = 0; i < count; ++i)
    vector[i] = size_t(i) < set.statuses.size() ? set.statuses[i] : 0;
  return true;
}

bool pex_get_times(process_set &set, int count, process_times *vector) {
  if (!(set.init_flags & PEX_INIT_RECORD_TIMES))
    return false;
  if (!wait_for_children(set, true))
    return false;
  for (int i = 0; i < count; ++i)
    vector[i] = size_t(i) < set.times.size() ? set.times[i] : process_times{};
  return true;
}

// The last started first: a pipeline's later stage is ended before the stage
// that feeds it, so it never takes the end of its input for a finished run
// and writes its output after the clean-up.
void pex_signal_children(int sig) {
  for (size_t i = max_tracked_children; i-- > 0;)
    if (pid_t child = running_children[i].load())
      kill(child, sig);
}

namespace {

// Reaps every tracked child that has ended; true when none is left.
bool reap_ended_children() {
  bool all_ended = true;
  for (std::atomic<pid_t> &slot : running_children) {
    const pid_t child = slot.load();
    if (child == 0)
      continue;
    int status;
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child || (waited < 0 && errno != EINTR))
      slot.store(0);
    else
      all_ended = false;
  }
  return all_ended;
}

// Polls until every tracked child has ended or `milliseconds` have passed;
// true when none is left.
bool reap_children_within(int milliseconds) {
  constexpr int step = 10;
  for (int waited = 0;; waited += step) {
    if (reap_ended_children())
      return true;
    if (waited >= milliseconds)
      return false;
    const timespec pause{0, step * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

void pex_end_children(int sig) {
  const int saved_errno = errno;
  pex_signal_children(sig);
  if (!reap_children_within(pex_end_grace_milliseconds)) {
    pex_signal_children(SIGKILL);
    reap_children_within(pex_end_grace_milliseconds);
  }
  errno = saved_errno;
}

}  // namespace host
