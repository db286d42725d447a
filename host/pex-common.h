// The process layer: a process set starts the stages of a pipeline one after
// the other, each stage's output connected to the next stage's input, then
// waits for all of them and hands back their status words (the classic
// encoding: exit code in the second byte, or the ending signal in the low
// seven bits) and process times. The host's own operations sit behind
// `pex_operations`; the build links the one host file (pex-posix.cc).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace host {

constexpr int PEX_INIT_RECORD_TIMES = 0x1;  // collect process times
constexpr int PEX_INIT_USE_PIPES = 0x2;     // connect stages by pipes

constexpr int PEX_RUN_LAST = 0x01;    // the stage writes the caller's standard output
constexpr int PEX_RUN_SEARCH = 0x02;  // look the program up on PATH
constexpr int PEX_RUN_STDERR_TO_STDOUT = 0x08;
constexpr int PEX_RUN_BINARY_OUTPUT = 0x20;

struct process_times {
  uint32_t user_secs, user_usecs, system_secs, system_usecs;
};

// The host's operations.
struct pex_operations {
  // Starts `program` with `argv` reading `in`, writing `out` and `err`,
  // with `signal_mask` as its blocked signals; closes the caller's copies of
  // in, out and err (other than 0, 1, 2) once it has started. Returns the
  // child, or -1 with a message and an error number.
  pid_t (*exec_child)(int flags, const char *program, const char *const *argv, int in, int out,
                      int err, const sigset_t &signal_mask, const char **errmsg, int *errnum);
  int (*close)(int fd);
  // Waits for `child`; returns 0, or -1 with a message and an error number.
  int (*wait)(pid_t child, int *status, process_times *times, const char **errmsg, int *errnum);
  // Makes a pipe whose ends are not inherited by children.
  int (*pipe)(int fds[2], bool binary);
};

// The operations of this host.
extern const pex_operations pex_host_operations;

// One pipeline: the children started so far and what they returned.
struct process_set {
  process_set(int flags, const char *caller_name, const char *temp_name_base,
              const pex_operations *operations);
  ~process_set();  // waits for children not yet waited for
  process_set(const process_set &) = delete;
  process_set &operator=(const process_set &) = delete;

  int init_flags;
  const char *caller_name;
  const char *temp_name_base;
  int pending_input = 0;  // what the next stage reads; -1 after the last stage
  std::vector<pid_t> child_handles;
  std::vector<int> statuses;
  std::vector<process_times> times;
  size_t waited_count = 0;
  const pex_operations *operations;
};

std::unique_ptr<process_set> pex_init(int flags, const char *caller_name,
                                      const char *temp_name_base);

// Starts one stage; null on success, else a message naming what failed,
// with *err set to the error number (0 when there is none).
const char *pex_run(process_set &set, int flags, const char *program, const char *const *argv,
                    const char *outname, const char *errname, int *err);

// The status words of the first `count` children; false if waiting failed.
bool pex_get_status(process_set &set, int count, int *vector);

// Their process times; false if waiting failed or times were not recorded.
bool pex_get_times(process_set &set, int count, process_times *vector);

// Sends `sig` to every child started and not yet waited for, the last
// started first. Safe in a signal handler.
void pex_signal_children(int sig);

// How long pex_end_children lets the children end on their own.
constexpr int pex_end_grace_milliseconds = 2000;

// Ends every child started and not yet waited for: sends `sig`, waits up to
// pex_end_grace_milliseconds for them, then kills those still running with
// SIGKILL and reaps them, so that no child writes a file after the caller
// has cleaned up. Safe in a signal handler; the set's later waits then
// fail, so the caller ends the process.
void pex_end_children(int sig);

// Whether the host starts a child with an environment string of `length`
// bytes (without its NUL): one string has a limit of its own.
bool pex_environment_string_fits(size_t length);

// Whether the host starts a child with the argument vector `argv` (null
// terminated) and the current environment: the two together have a limit,
// and so has every single argument.
bool pex_arguments_fit(const char *const *argv);

// Opens /dev/null on whichever of the descriptors 0, 1 and 2 is closed, so
// that no file or pipe the process opens later takes a standard
// descriptor's number. Called first thing by a program that starts children.
void pex_open_standard_descriptors();

}  // namespace host
