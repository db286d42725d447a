/* The kit's C library: the error number of the last failed call. */
#ifndef KILN_ERRNO_H
#define KILN_ERRNO_H

#include "kiln-c.h"

KILN_BEGIN_DECLARATIONS

extern int errno;

#define EBADF 9
#define EFAULT 14
#define EINVAL 22

KILN_END_DECLARATIONS

#endif
