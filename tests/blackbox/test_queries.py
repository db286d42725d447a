"""What the driver tells about itself: every installation query (search
directories, where a file or program is found, the multilib layout, the
sysroot), the order in which they are answered, --help with and without -v,
--version, the -v banner and --target-help; and how a specs file with a
multilib description of its own changes the answers and the search paths."""

import os
import re
import unittest

from kiln_harness import LINKER_PLUGIN, TARGET, VERSION, KilnTree

M = f"{TARGET}/{VERSION}/"
# Build-time texts; the defaults unless the test environment names others.
BUGURL = os.environ.get("KILN_BUGURL", "<https://kiln.invalid/bugs>")
PKGVERSION = os.environ.get("KILN_PKGVERSION", "(kiln) ")

BUG_REPORT_HEADING = "\nFor bug reporting instructions, please see:\n"

HELP_BEFORE_HINT = """\
Usage: kiln [options] file...
Options:
  -pass-exit-codes         Exit with highest error code from a phase
  --help                   Display this information
  --target-help            Display target specific command line options
  --help={common|optimizers|params|target|warnings|[^]{joined|separate|undocumented}}[,...]
                           Display specific types of command line options
"""
HELP_HINT = "  (Use '-v --help' to display command line options of sub-processes)\n"
HELP_AFTER_HINT = """\
  --version                Display compiler version information
  -dumpspecs               Display all of the built in spec strings
  -dumpversion             Display the version of the compiler
  -dumpmachine             Display the compiler's target processor
  --complete=<prefix>      Display the options that start with <prefix>
  -print-search-dirs       Display the directories in the compiler's search path
  -print-libkiln-file-name  Display the name of the compiler's companion library
  -print-file-name=<lib>   Display the full path to library <lib>
  -print-prog-name=<prog>  Display the full path to compiler component <prog>
  -print-multiarch         Display the target's normalized QOR triplet, used as
                           a component in the library path
  -print-multi-directory   Display the root directory for versions of libkiln
  -print-multi-lib         Display the mapping between command line options and
                           multiple library search directories
  -print-multi-os-directory Display the relative path to OS libraries
  -print-sysroot           Display the target libraries directory
  -print-sysroot-headers-suffix Display the sysroot suffix used to find headers
  -Wa,<options>            Pass comma-separated <options> on to the assembler
  -Wp,<options>            Pass comma-separated <options> on to the preprocessor
  -Wl,<options>            Pass comma-separated <options> on to the linker
  -Xassembler <arg>        Pass <arg> on to the assembler
  -Xpreprocessor <arg>     Pass <arg> on to the preprocessor
  -Xlinker <arg>           Pass <arg> on to the linker
  -save-temps              Do not delete intermediate files
  -save-temps=<arg>        Do not delete intermediate files
  -no-canonical-prefixes   Do not canonicalize paths when building relative
                           prefixes to other kiln components
  -pipe                    Use pipes rather than intermediate files
  -time                    Time the execution of each subprocess
  -specs=<file>            Override built-in specs with the contents of <file>
  -std=<standard>          Assume that the input sources are for <standard>
  --sysroot=<directory>    Use <directory> as the root directory for headers
                           and libraries
  -B <directory>           Add <directory> to the compiler's search paths
  -v                       Display the programs invoked by the compiler
  -###                     Like -v but options quoted and commands not executed
  -E                       Preprocess only; do not compile, assemble or link
  -S                       Compile only; do not assemble or link
  -c                       Compile and assemble, but do not link
  -o <file>                Place the output into <file>
  -pie                     Create a position independent executable
  -shared                  Create a shared library
  -x <language>            Specify the language of the following input files
                           Permissible languages include: c c++ assembler none
                           'none' means revert to the default behavior of
                           guessing the language based on the file's extension

Options starting with -g, -f, -m, -O, -W, or --param are automatically
 passed on to the various sub-processes invoked by kiln.  In order to pass
 other options on to these processes the -W<letter> options must be used.
"""

VERSION_BANNER = f"""\
kiln {PKGVERSION}{VERSION}
Copyright (C) The Kiln authors.
Kiln comes as it is, with no warranty of any kind: not that it works, nor
that it suits any purpose, nor that it is fit to be sold.

"""

TARGET_HELP = (
    'Assembler options\n=================\n\n'
    'Use "-Wa,OPTION" to pass "OPTION" to the assembler.\n\n'
    '\nLinker options\n==============\n\n'
    'Use "-Wl,OPTION" to pass "OPTION" to the linker.\n\n')

# A board with both byte orders: the little-endian libraries in "le", their
# OS directory "../lib-le" and the multiarch directory "powerpcle".
TWO_VARIANTS = """\
*multilib:
. !mlittle;
le:../lib-le:powerpcle mlittle;

*multilib_matches:
mlittle mlittle;

"""

# The queries in the order the driver tests them.
QUERY_ORDER = ("-print-search-dirs", "-print-file-name=crt0.o", "-print-prog-name=as",
               "-print-multi-lib", "-print-multi-directory", "-print-multiarch",
               "-print-sysroot", "-print-multi-os-directory", "-print-sysroot-headers-suffix")


class QueriesTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        prefix = str(self.tree.prefix)
        # Where the relocated driver finds its installation, and the target's
        # own directory beside its bin directory.
        self.lib = f"{prefix}/bin/../lib/kiln/"
        self.libexec = f"{prefix}/bin/../libexec/kiln/"
        self.tool = f"{self.lib}{M}../../../../{TARGET}/"
        self.tree.write("main.d", "void main() {}\n")

    def run_kiln(self, *args, status=0, stderr="", programs=()):
        result = self.tree.run(list(args))
        self.assertEqual((result.returncode, result.stderr), (status, stderr), args)
        self.assertEqual(result.programs(), list(programs), args)
        self.assertEqual(self.tree.temp_files(), [], "no temporary file may stay")
        return result.stdout

    def search_dirs(self, programs, libraries):
        return (f"install: {self.lib}{M}\n"
                f"programs: ={':'.join(programs)}\n"
                f"libraries: ={':'.join(libraries)}\n")

    def default_search_dirs(self):
        return self.search_dirs(
            [self.libexec + M, self.libexec, f"{self.tool}bin/{M}", f"{self.tool}bin/"],
            [self.lib + M, self.lib, f"{self.tool}lib/{M}", f"{self.tool}lib/"])

    def with_two_variants(self):
        self.tree.write("ml.specs", TWO_VARIANTS)
        return "-specs=ml.specs"

    # --- Installation queries -----------------------------------------

    def test_search_dirs(self):
        self.assertEqual(self.run_kiln("-print-search-dirs"), self.default_search_dirs())
        # An unknown option is reported and the answer still given; the
        # error makes the status 1.
        self.assertEqual(
            self.run_kiln("-fbogus", "-print-search-dirs", status=1,
                          stderr="kiln: error: unrecognized command line option '-fbogus'\n"),
            self.default_search_dirs())

    def test_search_dirs_follow_b_and_sysroot(self):
        (self.tree.work / "extra").mkdir()
        self.assertEqual(
            self.run_kiln("-Bextra", "--sysroot=/sys", "-print-search-dirs"),
            self.search_dirs(
                [f"extra/{M}", "extra/", self.libexec + M, self.libexec, f"{self.tool}bin/{M}",
                 f"{self.tool}bin/"],
                [f"extra/{M}", "extra/", self.lib + M, self.lib, f"{self.tool}lib/{M}",
                 f"{self.tool}lib/", f"/sys/lib/{M}", "/sys/lib/", f"/sys/usr/lib/{M}",
                 "/sys/usr/lib/"]))

    def test_file_and_program_names(self):
        self.tree.add_lib_file("crt0.o")
        self.tree.add_lib_file("libkiln.a")
        cases = [
            ("-print-file-name=crt0.o", f"{self.lib}{M}crt0.o\n"),
            ("-print-file-name=missing.o", "missing.o\n"),
            ("-print-libkiln-file-name", f"{self.lib}{M}libkiln.a\n"),
            ("-print-prog-name=as", f"{self.tool}bin/as\n"),
            ("-print-prog-name=compd", f"{self.libexec}{M}compd\n"),
            ("-print-prog-name=nowhere", "nowhere\n"),
        ]
        for option, expected in cases:
            with self.subTest(option=option):
                self.assertEqual(self.run_kiln(option), expected)

    def test_multilib_and_sysroot_queries_with_the_built_in_description(self):
        cases = [
            (["-print-multi-lib"], ".;\n"),
            (["-print-multi-directory"], ".\n"),
            (["-print-multi-os-directory"], ".\n"),
            (["-print-multiarch"], "\n"),
            (["-print-sysroot"], ""),
            (["--sysroot=/sys", "-print-sysroot"], "/sys\n"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.run_kiln(*args), expected)

    def test_sysroot_suffixes_come_from_the_installation_specs(self):
        # The suffixes are worked out before -specs= files are read, so only
        # the installation's own specs file can set them.
        self.tree.add_lib_file("specs", "*sysroot_suffix_spec:\n%{mlittle:/le}\n\n"
                                        "*sysroot_hdrs_suffix_spec:\n/hdr\n\n")
        cases = [
            (["--sysroot=/sys", "-mlittle", "-print-sysroot"], "/sys/le\n"),
            (["--sysroot=/sys", "-print-sysroot"], "/sys\n"),
            (["-print-sysroot-headers-suffix"], "/hdr\n"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.run_kiln(*args), expected)

    def test_headers_suffix_needs_a_configured_spec(self):
        self.assertEqual(
            self.run_kiln("-print-sysroot-headers-suffix", status=1,
                          stderr="kiln: fatal error: not configured with sysroot headers suffix\n"
                                 "compilation terminated.\n"), "")

    def test_only_the_first_query_in_the_fixed_order_is_answered(self):
        self.tree.add_lib_file("crt0.o")
        alone = {query: self.run_kiln(query) for query in QUERY_ORDER[:-1]}
        for first, later in zip(QUERY_ORDER, QUERY_ORDER[1:]):
            with self.subTest(first=first, later=later):
                self.assertEqual(self.run_kiln(later, first), alone[first])

    # --- A multilib description of the user's --------------------------

    def test_two_variant_description_selects_by_switch(self):
        specs = self.with_two_variants()
        cases = [
            (["-print-multi-lib"], ".;\nle;@mlittle\n"),
            (["-print-multi-directory"], ".\n"),
            (["-mlittle", "-print-multi-directory"], "le\n"),
            (["-mlittle", "-print-multi-os-directory"], "../lib-le\n"),
            (["-mlittle", "-print-multiarch"], "powerpcle\n"),
            (["-print-multi-os-directory"], ".\n"),
            (["-print-multiarch"], "\n"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.run_kiln(specs, *args), expected)

    def test_the_chosen_variant_changes_the_search_paths(self):
        specs = self.with_two_variants()
        self.tree.add_lib_file("crt0.o")
        self.tree.add_lib_file("le/crt0.o")
        self.assertEqual(self.run_kiln(specs, "-print-file-name=crt0.o"), f"{self.lib}{M}crt0.o\n")
        self.assertEqual(self.run_kiln(specs, "-mlittle", "-print-file-name=crt0.o"),
                         f"{self.lib}{M}le/crt0.o\n")
        # Libraries: first every directory with the variant's subdirectory
        # (the OS directory for the target's own lib directory), then the
        # plain ones; the multiarch directory is tried in both lists.
        arch = "powerpcle/"
        self.assertEqual(
            self.run_kiln(specs, "-mlittle", "-print-search-dirs"),
            self.search_dirs(
                [self.libexec + M, self.libexec + arch, self.libexec, f"{self.tool}bin/{M}",
                 f"{self.tool}bin/{arch}", f"{self.tool}bin/"],
                [f"{self.lib}{M}le/", self.lib + arch, f"{self.lib}le/",
                 f"{self.tool}lib/{M}le/", f"{self.tool}lib/{arch}", f"{self.tool}lib/../lib-le/",
                 self.lib + M, self.lib + arch, self.lib, f"{self.tool}lib/{M}",
                 f"{self.tool}lib/{arch}", f"{self.tool}lib/"]))

    def test_malformed_descriptions_are_fatal(self):
        cases = [
            ("*multilib:\n.;\n\n", "multilib select '.;' '' is invalid"),
            ("*multilib:\n. !mlittle;\n\n*multilib_matches:\nmlittle\n\n",
             "multilib spec 'mlittle' is invalid"),
            ("*multilib_exclusions:\nmlittle\n\n", "multilib exclusions 'mlittle' is invalid"),
            ("*multilib:\n. ;\n\n*multilib_reuse:\nle mlittle\n\n",
             "multilib select '. ;' 'le mlittle' is invalid"),
            # An exclusion that holds ends the selection before the select
            # text is read; the listing then finds it malformed.
            ("*multilib:\n.;\n\n*multilib_exclusions:\n;\n\n", "multilib select '.;' is invalid"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                self.tree.write("bad.specs", text)
                self.run_kiln("-specs=bad.specs", "-print-multi-lib", status=1,
                              stderr=f"kiln: fatal error: {message}\ncompilation terminated.\n")

    # --- Help, version and the -v banner --------------------------------

    def test_help_without_v_runs_nothing(self):
        self.assertEqual(self.run_kiln("--help", "main.d"),
                         HELP_BEFORE_HINT + HELP_HINT + HELP_AFTER_HINT + BUG_REPORT_HEADING
                         + BUGURL + ".\n")

    def test_version_without_v_runs_nothing(self):
        self.assertEqual(self.run_kiln("--version"), VERSION_BANNER)

    def assert_banner(self, stderr, last=False):
        """Checks the four -v banner lines in `stderr` (its last four lines
        when `last` is set)."""
        lines = stderr.splitlines(keepends=True)
        start = len(lines) - 4 if last else lines.index(f"Target: {TARGET}\n")
        banner = lines[start:start + 4]
        self.assertEqual(banner[0], f"Target: {TARGET}\n")
        self.assertRegex(banner[1], r"^Configured with: cmake -DKILN_PREFIX=/\S* ")
        self.assertIn(f" -DKILN_LINKER_PLUGIN={LINKER_PLUGIN} ", banner[1])
        self.assertEqual(banner[2:], ["Thread model: single\n",
                                      f"kiln version {VERSION} {PKGVERSION}\n"])

    def test_v_alone_prints_the_banner_and_stops(self):
        result = self.tree.run(["-v"])
        self.assertEqual((result.returncode, result.stdout, result.programs()), (0, "", []))
        self.assert_banner(result.stderr, last=True)

    def test_v_with_an_input_goes_on_to_compile(self):
        result = self.tree.run(["-v", "-c", "main.d"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_banner(result.stderr)
        self.assertEqual(result.programs(), ["compd", "as"])

    def test_v_help_runs_the_other_programs_with_help(self):
        result = self.tree.run(["-v", "--help", "main.d"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, HELP_BEFORE_HINT + HELP_AFTER_HINT + "\n"
                         + BUG_REPORT_HEADING + BUGURL + "\n")
        self.assert_banner(result.stderr)
        # The input list is only the help dummy, compiled as C.
        self.assertEqual(result.programs(), ["compc", "as", "ld"])
        compc, assembler, linker = result.commands()
        self.assertIn("help-dummy", compc.args)
        for command in (compc, assembler, linker):
            self.assertIn("--help", command.args, command.program)
        self.assertEqual(self.tree.temp_files(), [])

    def test_version_with_v_goes_on_with_the_other_programs(self):
        result = self.tree.run(["--version", "-v"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, VERSION_BANNER + "\n")
        self.assertEqual(result.programs(), ["compc", "as", "ld"])
        for command in result.commands():
            self.assertIn("--version", command.args, command.program)

    def test_target_help_prints_the_headings(self):
        self.assertEqual(self.run_kiln("--target-help", programs=("compc", "as", "ld")),
                         TARGET_HELP)
        for command in self.tree.read_log():
            self.assertIn("--target-help", command.args, command.program)


if __name__ == "__main__":
    unittest.main()
