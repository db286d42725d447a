"""The driver helping its user: the spelling meant for a mistyped option,
an unknown -x language or an unknown enumerated value (and none for a
spelling that is near nothing), the completions of --complete=, and coloured
messages on a terminal, switched by each colour option and by KILN_COLORS."""

import re
import unittest

from kiln_harness import NO_INPUT, KilnTree, unrecognized

# Mistyped options, each alone on the command line, and the spelling the
# driver suggests (None: no suggestion, the message as it always was).
OPTION_TYPOS = (
    ("-Wal", "-Wall"),
    ("-Wextr", "-Wextra"),
    ("-mrvll", "-mrvl"),
    ("-mrlv", "-mrvl"),  # two letters swapped
    ("-fno-omit-frame-ponter", "-fno-omit-frame-pointer"),  # a "no-" form
    ("-fomit-frame-ponter", "-fomit-frame-pointer"),
    ("-Wunsued-variable", "-Wunused-variable"),
    ("-fno-bultin", "-fno-builtin"),  # a "no-" form of a language row
    ("-std=c9", "-std=c90"),  # a value that the table spells in the row
    ("-Werorr=unused", "-Werror=unused"),  # a joined row, the argument kept
    ("-mcup=750", "-mcpu=750"),
    ("-print-search-dir", "-print-search-dirs"),
    ("--hlep", "--help"),
    ("-nostdlibs", "-nostdlib"),
    ("-frelese", "-frelease"),  # a D option
    ("-fdiagnostics-colour", "-fdiagnostics-color"),
    ("-version", "--version"),  # an option that the driver rejects
    # Near nothing, or near only what the toolchain cannot compile.
    ("-foo", None),
    ("-Wfoo", None),
    ("-q", None),
    ("--", None),
    ("---", None),
    ("-fbogus", None),
    ("--no-such-option", None),
    ("-mnonsense-board", None),
    ("-fsomething-random-entirely", None),
    ("-fgo-prefx=x", None),  # near a Go option only
    ("-quiet", None),  # rejected, and near nothing offered
    # The same option without its "no-" means the opposite.
    ("-mno-soft-float", None),
    ("-mno-big-endian", None),
    ("-fno-visibility=hidden", None),
)

# Unknown values of enumerated options: the error line (with the suggestion
# appended where there is one), then the note listing the valid values.
ENUM_TYPOS = (
    ("-mcpu=7500",
     "kiln: error: unrecognized argument in option '-mcpu=7500'; did you mean '-mcpu=750'?\n"),
    ("-mcpu=powr7",
     "kiln: error: unrecognized argument in option '-mcpu=powr7'; did you mean"
     " '-mcpu=power7'?\n"),
    ("-mcpu=G9", "kiln: error: unrecognized argument in option '-mcpu=G9'\n"),
    ("-ftls-model=local-exe",
     "kiln: error: unknown TLS model 'local-exe'; did you mean 'local-exec'?\n"),
    ("-ftls-model=weird", "kiln: error: unknown TLS model 'weird'\n"),
    ("-fdiagnostics-color=alwyas",
     "kiln: error: unrecognized argument in option '-fdiagnostics-color=alwyas'; did you mean"
     " '-fdiagnostics-color=always'?\n"),
    ("-fdiagnostics-color=sometimes",
     "kiln: error: unrecognized argument in option '-fdiagnostics-color=sometimes'\n"),
)

ESCAPES = re.compile("\033\\[[0-9;]*m\033\\[K")
RED, MAGENTA, BOLD, END = "\033[01;31m\033[K", "\033[01;35m\033[K", "\033[01m\033[K", "\033[m\033[K"


class SuggestionTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)

    def test_mistyped_options(self):
        for typed, meant in OPTION_TYPOS:
            with self.subTest(typed=typed):
                result = self.tree.run([typed])
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (1, "", unrecognized(typed, meant) + NO_INPUT))

    def test_unknown_enumerated_values(self):
        for typed, line in ENUM_TYPOS:
            with self.subTest(typed=typed):
                result = self.tree.run([typed])
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.splitlines(keepends=True)
                self.assertEqual(lines[0], line)
                self.assertRegex(lines[1], r"^kiln: note: valid arguments to '[^']+' are: ")
                self.assertEqual("".join(lines[2:]), NO_INPUT)

    def test_unknown_languages(self):
        self.tree.write("main.c")
        cases = (
            ("assembler-with-cp",
             "language assembler-with-cp not recognized; did you mean 'assembler-with-cpp'?"),
            ("c-heder", "language c-heder not recognized; did you mean 'c-header'?"),
            ("fortran", "language fortran not recognized"),  # a language without a compiler
            ("cc", "language cc not recognized"),  # too short to tell
        )
        for language, message in cases:
            with self.subTest(language=language):
                result = self.tree.run(["-x", language, "main.c"])
                self.assertEqual(result.returncode, 1)
                # Said once, though the input is looked up to choose and to compile.
                self.assertEqual(result.stderr.splitlines(), ["kiln: error: " + message])
                self.assertEqual(result.programs(), [])

    def test_several_mistakes_each_get_their_own(self):
        result = self.tree.run(["-Wal", "-foo", "-mrvll"])
        self.assertEqual(result.stderr, unrecognized("-Wal", "-Wall") + unrecognized("-foo")
                         + unrecognized("-mrvll", "-mrvl") + NO_INPUT)

    def test_options_a_user_specs_file_accepts_get_no_error(self):
        self.tree.write("extra.specs", "*self_spec:\n+ %<Wal\n")
        result = self.tree.run(["-specs=extra.specs", "-Wal"])
        self.assertEqual(result.stderr, NO_INPUT)


class CompletionTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)

    def complete(self, prefix, *more):
        result = self.tree.run([f"--complete={prefix}", *more])
        self.assertEqual((result.returncode, result.stderr, result.programs()), (0, "", []))
        self.assertEqual(self.tree.temp_files(), [])
        return result.stdout.splitlines()

    def test_spellings_that_start_with_the_prefix(self):
        self.assertEqual(self.complete("-fno-om"), ["-fno-omit-frame-pointer"])
        self.assertEqual(self.complete("-mrv"), ["-mrvl"])
        self.assertEqual(self.complete("--comp"), ["--compile", "--complete="])
        self.assertEqual(self.complete("-fdiagnostics-c"),
                         ["-fdiagnostics-color", "-fdiagnostics-color="])
        self.assertEqual(self.complete("-nosuch"), [])
        self.assertEqual(self.complete("-quie"), [])  # rejected by the driver
        self.assertEqual(self.complete("-fgo-"), [])  # no Go compiler
        everything = self.complete("")
        self.assertEqual(everything, sorted(set(everything)))
        self.assertIn("-Wno-error=", everything)
        self.assertIn("-fno-diagnostics-color", everything)

    def test_enumerated_values_of_joined_options(self):
        cpus = self.complete("-mcpu=")
        self.assertEqual(len(cpus), 55)
        self.assertIn("-mcpu=750", cpus)
        self.assertTrue(all(c.startswith("-mcpu=") for c in cpus))
        self.assertEqual(self.complete("-mcpu=74"), ["-mcpu=740", "-mcpu=7400", "-mcpu=7450"])
        self.assertEqual(self.complete("-mcpu"), ["-mcpu="])
        self.assertEqual(self.complete("-fdiagnostics-color="),
                         ["-fdiagnostics-color=always", "-fdiagnostics-color=auto",
                          "-fdiagnostics-color=never"])

    def test_languages_after_x(self):
        languages = self.complete("-x ")
        for language in ("c", "c++", "d", "assembler-with-cpp", "lto", "none"):
            self.assertIn(language, languages)
        for language in ("ada", "f95", "java"):
            self.assertNotIn(language, languages)
        self.assertEqual(self.complete("-x c++"), ["c++", "c++-cpp-output", "c++-header"])
        self.assertEqual(self.complete("--language d"), ["d"])
        self.assertEqual(self.complete("-o "), [])

    def test_answered_before_the_rest_of_the_command_line(self):
        self.assertEqual(self.complete("-mrv", "-fbogus", "missing.d"), ["-mrvl"])


class ColorTest(unittest.TestCase):
    """Colour on a terminal (a pseudo-terminal as standard error), plain
    through a pipe, switched by each option and by KILN_COLORS."""

    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)

    def on_terminal(self, args, env=None):
        return self.tree.run_on_terminal(args, env).stderr

    def through_pipe(self, args, env=None):
        return self.tree.run(args, env).stderr

    PLAIN = unrecognized("-Wal", "-Wall") + NO_INPUT
    COLORED = (f"kiln: {RED}error:{END} unrecognized command line option {BOLD}'-Wal'{END};"
               f" did you mean {BOLD}'-Wall'{END}?\n"
               f"kiln: {RED}fatal error:{END} no input files\ncompilation terminated.\n")

    def test_colour_on_a_terminal_plain_through_a_pipe(self):
        self.assertEqual(self.on_terminal(["-Wal"]), self.COLORED)
        self.assertEqual(self.through_pipe(["-Wal"]), self.PLAIN)
        self.assertEqual(ESCAPES.sub("", self.COLORED), self.PLAIN)

    def test_each_option(self):
        cases = (
            (["-fdiagnostics-color"], True, True),
            (["-fdiagnostics-color=always"], True, True),
            (["-fcolor-diagnostics"], True, True),
            (["-fdiagnostics-color=auto"], True, False),
            (["-fdiagnostics-color=never"], False, False),
            (["-fno-diagnostics-color"], False, False),
            (["-fno-color-diagnostics"], False, False),
            # The last colour option decides.
            (["-fdiagnostics-color=never", "-fcolor-diagnostics"], True, True),
            (["-fdiagnostics-color", "-fno-color-diagnostics"], False, False),
            (["-fno-diagnostics-color", "-fdiagnostics-color=auto"], True, False),
        )
        for options, on_terminal, through_pipe in cases:
            with self.subTest(options=options):
                args = options + ["-Wal"]
                self.assertEqual(self.on_terminal(args),
                                 self.COLORED if on_terminal else self.PLAIN)
                self.assertEqual(self.through_pipe(args),
                                 self.COLORED if through_pipe else self.PLAIN)

    def test_kiln_colors(self):
        self.assertEqual(self.on_terminal(["-Wal"], {"KILN_COLORS": ""}), self.PLAIN)
        self.assertEqual(self.through_pipe(["-fdiagnostics-color", "-Wal"], {"KILN_COLORS": ""}),
                         self.PLAIN)
        self.assertEqual(self.on_terminal(["-Wal"], {"TERM": "dumb"}), self.PLAIN)
        changed = self.on_terminal(["-Wal"], {"KILN_COLORS": "error=04;32:quote="})
        self.assertEqual(changed,
                         "kiln: \033[04;32m\033[Kerror:\033[m\033[K unrecognized command line"
                         " option '-Wal'; did you mean '-Wall'?\n"
                         "kiln: \033[04;32m\033[Kfatal error:\033[m\033[K no input files\n"
                         "compilation terminated.\n")
        self.tree.write("main.d")
        warning = self.on_terminal(["-c", "main.d", "-x", "c"])
        self.assertEqual(warning, f"kiln: {MAGENTA}warning:{END} {BOLD}'-x c'{END} after last"
                                  " input file has no effect\n")

    def test_the_options_reach_the_compilers_proper(self):
        self.tree.write("main.d")
        self.tree.write("main.c")
        self.tree.write("main.cc")
        for option in ("-fdiagnostics-color", "-fno-diagnostics-color", "-fcolor-diagnostics",
                       "-fno-color-diagnostics", "-fdiagnostics-color=never"):
            for source, compiler in (("main.d", "compd"), ("main.c", "compc"),
                                     ("main.cc", "compcxx")):
                with self.subTest(option=option, source=source):
                    result = self.tree.run(["-c", option, source])
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                    self.assertIn(option, result.commands(compiler)[0].argv)


if __name__ == "__main__":
    unittest.main()
