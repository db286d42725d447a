/*
 * Names the languages in bit order, closed by a null entry.
 */
#include "options/options.h"

const char *const lang_names[cl_lang_count + 1] = {
    "Ada", "AdaSCIL", "AdaWhy", "C", "C++", "D", "Fortran", "Go", "Java", "LTO", "ObjC", "ObjC++",
    nullptr,
};
