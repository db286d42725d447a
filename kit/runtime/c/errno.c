/* errno: the error number of the last failed call. The board runs one
   thread, so it is one plain variable. */
#include <errno.h>

int errno;
