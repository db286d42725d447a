/*
 * Holds the wording printed for --help as a constant array, private to its namespace, and exposes
 * it to the rest of the driver through one read-only span. Data flows one way: a reader walks the
 * span from front to back, and two flags on a row tell it whether to fill in the program name and
 * whether to drop the row under -v. Nothing here is computed or changed at run time, so adding or
 * moving a row is all it takes to change the output.
 */
#include "driver/help-text.h"

namespace {

// Names for the two flags, so that a row says why it is special instead of showing a bare true.
// Initialization goes by position: verbose_hint belongs to the third member, so a row using it
// must first write false for names_program.
constexpr bool program = true, verbose_hint = true;

// A row whose text contains %s must be marked program, and a literal percent sign in such a row
// must be doubled. With the name "kiln", the first row gives "Usage: kiln [options] file...". Each
// text carries its own newlines, and neighbouring literals without a comma join into one text, as
// in the --help= row, which prints as a single line. Descriptions are aligned by hand after 27
// characters; a long name such as -print-multi-os-directory pushes its own further right.
constexpr help_text_row rows[] = {
    {"Usage: %s [options] file...\n", program},
    {"Options:\n"},
    {"  -pass-exit-codes         Exit with highest error code from a phase\n"},
    {"  --help                   Display this information\n"},
    {"  --target-help            Display target specific command line options\n"},
    {"  --help={common|optimizers|params|target|warnings|"
     "[^]{joined|separate|undocumented}}[,...]\n"},
    {"                           Display specific types of command line options\n"},
    {"  (Use '-v --help' to display command line options of sub-processes)\n", false, verbose_hint},
    {"  --version                Display compiler version information\n"},
    {"  -dumpspecs               Display all of the built in spec strings\n"},
    {"  -dumpversion             Display the version of the compiler\n"},
    {"  -dumpmachine             Display the compiler's target processor\n"},
    {"  --complete=<prefix>      Display the options that start with <prefix>\n"},
    {"  -print-search-dirs       Display the directories in the compiler's search path\n"},
    {"  -print-libkiln-file-name  Display the name of the compiler's companion library\n"},
    {"  -print-file-name=<lib>   Display the full path to library <lib>\n"},
    {"  -print-prog-name=<prog>  Display the full path to compiler component <prog>\n"},
    {"  -print-multiarch         Display the target's normalized QOR triplet, used as\n"
     "                           a component in the library path\n"},
    {"  -print-multi-directory   Display the root directory for versions of libkiln\n"},
    {"  -print-multi-lib         Display the mapping between command line options and\n"
     "                           multiple library search directories\n"},
    {"  -print-multi-os-directory Display the relative path to OS libraries\n"},
    {"  -print-sysroot           Display the target libraries directory\n"},
    {"  -print-sysroot-headers-suffix Display the sysroot suffix used to find headers\n"},
    {"  -Wa,<options>            Pass comma-separated <options> on to the assembler\n"},
    {"  -Wp,<options>            Pass comma-separated <options> on to the preprocessor\n"},
    {"  -Wl,<options>            Pass comma-separated <options> on to the linker\n"},
    {"  -Xassembler <arg>        Pass <arg> on to the assembler\n"},
    {"  -Xpreprocessor <arg>     Pass <arg> on to the preprocessor\n"},
    {"  -Xlinker <arg>           Pass <arg> on to the linker\n"},
    {"  -save-temps              Do not delete intermediate files\n"},
    {"  -save-temps=<arg>        Do not delete intermediate files\n"},
    {"  -no-canonical-prefixes   Do not canonicalize paths when building relative\n"
     "                           prefixes to other kiln components\n"},
    {"  -pipe                    Use pipes rather than intermediate files\n"},
    {"  -time                    Time the execution of each subprocess\n"},
    {"  -specs=<file>            Override built-in specs with the contents of <file>\n"},
    {"  -std=<standard>          Assume that the input sources are for <standard>\n"},
    {"  --sysroot=<directory>    Use <directory> as the root directory for headers\n"
     "                           and libraries\n"},
    {"  -B <directory>           Add <directory> to the compiler's search paths\n"},
    {"  -v                       Display the programs invoked by the compiler\n"},
    {"  -###                     Like -v but options quoted and commands not executed\n"},
    {"  -E                       Preprocess only; do not compile, assemble or link\n"},
    {"  -S                       Compile only; do not assemble or link\n"},
    {"  -c                       Compile and assemble, but do not link\n"},
    {"  -o <file>                Place the output into <file>\n"},
    {"  -pie                     Create a position independent executable\n"},
    {"  -shared                  Create a shared library\n"},
    {"  -x <language>            Specify the language of the following input files\n"
     "                           Permissible languages include: c c++ assembler none\n"
     "                           'none' means revert to the default behavior of\n"
     "                           guessing the language based on the file's extension\n"},
    {"\nOptions starting with -g, -f, -m, -O, -W, or --param are automatically\n"
     " passed on to the various sub-processes invoked by %s.  In order to pass\n"
     " other options on to these processes the -W<letter> options must be used.\n",
     program},
};

}  // namespace

// The extern declaration in the included header gives this const object external linkage; without
// it the name would be local to this file. The span takes its length from the array, so no count
// needs updating, and it stays valid because the array has static storage duration.
const std::span<const help_text_row> driver_help_text = rows;
