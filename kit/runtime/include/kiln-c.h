/* What the kit's C headers share: C linkage for C++ and the spellings that
   both languages accept. */
#ifndef KILN_C_H
#define KILN_C_H

#ifdef __cplusplus
#define KILN_BEGIN_DECLARATIONS extern "C" {
#define KILN_END_DECLARATIONS }
#else
#define KILN_BEGIN_DECLARATIONS
#define KILN_END_DECLARATIONS
#endif

#define KILN_NORETURN __attribute__((__noreturn__))

#endif
