/* The error path of the system calls (syscalls.S): a failed call hands its
   error number here, which sets errno and gives the caller -1. */
#include <errno.h>

long __kiln_syscall_error(int error_number) {
  errno = error_number;
  return -1;
}
