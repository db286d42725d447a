"""Reporting what really happened: a reported error makes the status
non-zero even when a query is answered; a failed write of the driver's own
output on standard output is an error; the -### echo reads back in a POSIX
shell as the very words that would run; and settings that cannot work are
named as the cause."""

import os
import re
import subprocess
import tempfile
import unittest

from kiln_harness import KilnTree

NO_SPACE = "kiln: error: cannot write to standard output: No space left on device\n"


class ReportingTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        self.tree.write("main.d", "void main() {}\n")

    def run_kiln(self, args, env=None):
        result = self.tree.run(args, env=env)
        self.assertEqual(self.tree.temp_files(), [], "no temporary file may stay")
        return result

    def run_with_stdout(self, args, stdout):
        """Runs the driver with its standard output on `stdout` (a path, or
        None for a closed descriptor); returns (status, standard error)."""
        target = None if stdout is None else open(stdout, "w")
        try:
            process = subprocess.run(
                [str(self.tree.driver)] + args, env=self.tree.environment(),
                cwd=self.tree.work, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                stdout=target, close_fds=True, timeout=60,
                pass_fds=(), preexec_fn=None if target else (lambda: os.close(1)))
        finally:
            if target:
                target.close()
        return process.returncode, process.stderr.decode()

    # --- Errors decide the status, answers or not ---------------------------

    def test_an_answer_after_an_error_ends_with_status_1(self):
        unrecognized = "kiln: error: unrecognized command line option '-fbogus'\n"
        missing = "kiln: error: missing.c: No such file or directory\n"
        cases = [
            (["-fbogus", "-print-search-dirs"], unrecognized, "install: "),
            (["-print-prog-name=as", "missing.c"], missing, "/as\n"),
            (["-fbogus", "-print-file-name=crt0.o"], unrecognized, "crt0.o\n"),
            (["-fbogus", "-print-multi-lib"], unrecognized, ".;\n"),
            (["-fbogus", "-print-multi-directory"], unrecognized, ".\n"),
            (["-fbogus", "-print-sysroot"], unrecognized, ""),
            (["-fbogus", "--version"], unrecognized, "kiln (kiln) "),
            (["-fbogus", "--help"], unrecognized, "Usage: kiln [options] file...\n"),
            # Answered while the options are read: only the errors before.
            (["missing.c", "-dumpversion"], missing, "4.8.2\n"),
            (["missing.c", "-dumpmachine"], missing, "powerpc-eabi\n"),
            (["missing.c", "-dumpspecs"], missing, "*asm:\n"),
        ]
        for args, stderr, stdout in cases:
            with self.subTest(args=args):
                result = self.run_kiln(args)
                self.assertEqual((result.returncode, result.stderr), (1, stderr))
                self.assertIn(stdout, result.stdout)
                self.assertEqual(result.programs(), [])

    def test_v_alone_after_an_error_ends_with_status_1(self):
        result = self.run_kiln(["-fbogus", "-v"])
        self.assertEqual(result.returncode, 1)
        self.assertIn("kiln: error: unrecognized command line option '-fbogus'\n", result.stderr)
        self.assertIn("Target: powerpc-eabi\n", result.stderr)

    # --- Write errors on standard output -------------------------------------

    def test_a_failed_write_on_standard_output_is_an_error(self):
        cases = [
            ["-dumpspecs"],
            ["-dumpversion"],
            ["-dumpmachine"],
            ["--help"],
            ["--version"],
            ["-print-search-dirs"],
            ["-print-prog-name=as"],
            ["-print-multi-lib"],
            # The help text, then the echo of the commands that would print
            # the other programs' help.
            ["-###", "--help", "main.d"],
        ]
        for args in cases:
            with self.subTest(args=args):
                status, stderr = self.run_with_stdout(args, "/dev/full")
                self.assertEqual(status, 1, stderr)
                self.assertTrue(stderr.endswith(NO_SPACE), stderr)
                self.assertEqual(stderr.count("cannot write"), 1, stderr)
                self.assertEqual(self.tree.temp_files(), [])

    def test_nothing_written_to_a_closed_standard_output_is_no_error(self):
        status, stderr = self.run_with_stdout(["-print-sysroot"], None)
        self.assertEqual((status, stderr), (0, ""))

    # --- The -### echo reads back in a shell ---------------------------------

    NASTY = [
        "`touch run-by-backquote`", "$(touch run-by-dollar)", "$HOME", "${HOME}", "a\\b",
        'q"t', "new\nline", "trailing\\", "\\`", "'single'", "tab\there", "a;b", "a|b&c",
        "*", "~", "#hash", "!bang", "{x,y}", "%d", "", " ", "\\\n", "$", "\"$'\\\"`\n",
    ]

    def test_the_dry_run_echo_reads_back_in_a_shell_as_it_is(self):
        args = ["-###", "-c", "main.d"]
        for arg in self.NASTY:
            args += ["-Xassembler", arg]
        result = self.run_kiln(args)
        self.assertEqual(result.returncode, 0, result.stderr)
        # The assembler's command, which spans lines, comes last before the
        # link step sets COMPILER_PATH.
        echo = re.search(r"\n( \S*/as .*\n)COMPILER_PATH=", result.stderr, re.DOTALL).group(1)
        with tempfile.TemporaryDirectory() as scratch:
            script = "set --" + echo + 'printf "%s\\0" "$@"\n'
            shell = subprocess.run(["sh", "-c", script], cwd=scratch, capture_output=True,
                                   env={"PATH": "/usr/bin:/bin", "HOME": "/home"})
            self.assertEqual(shell.returncode, 0, shell.stderr)
            self.assertEqual(os.listdir(scratch), [], "the echo ran a command")
        words = shell.stdout.decode().split("\0")[:-1]
        self.assertTrue(words[0].endswith("/as"), words)
        start = words.index("-mbig") + 1
        self.assertEqual(words[start:start + len(self.NASTY)], self.NASTY)
        self.assertEqual(words[start + len(self.NASTY):start + len(self.NASTY) + 2],
                         ["-o", "main.o"])

    def test_plain_words_stay_bare_in_the_echo(self):
        result = self.run_kiln(["-###", "-c", "main.d", "-Xassembler", "plain_word-1.0/x"])
        line = [l for l in result.stderr.splitlines() if "/as " in l][0]
        self.assertIn(" -mbig plain_word-1.0/x -o main.o ", line)

    # --- Settings that cannot work are named --------------------------------

    def test_unusable_settings_are_named_and_nothing_runs(self):
        prefix = str(self.tree.prefix)
        cases = [
            (["-wrapper", ""], {}, "kiln: error: '-wrapper' names no program to run\n"),
            (["-wrapper", ",,"], {}, "kiln: error: '-wrapper' names no program to run\n"),
            (["-time=nowhere/times"], {},
             "kiln: error: cannot open 'nowhere/times' for '-time=': No such file or directory\n"),
            ([], {"KILN_COMPARE_DEBUG": "-O0 x"},
             "kiln: error: bad KILN_COMPARE_DEBUG value '-O0 x': 'x' is not an option\n"),
            ([], {"KILN_COMPARE_DEBUG": "-"},
             "kiln: error: bad KILN_COMPARE_DEBUG value '-': '-' is not an option\n"),
            ([], {"KILN_COMPARE_DEBUG": "-O0 -%"},
             "kiln: error: bad KILN_COMPARE_DEBUG value '-O0 -%': '-%' is not an option\n"),
            ([], {"KILN_EXEC_PREFIX": ""}, "kiln: error: KILN_EXEC_PREFIX is set but empty\n"),
            ([], {"KILN_EXEC_PREFIX": f"{prefix}/lib/kiln"},
             f"kiln: error: KILN_EXEC_PREFIX '{prefix}/lib/kiln' does not end in '/'\n"),
            ([], {"KILN_EXEC_PREFIX": f"{prefix}/work/main.d/"},
             f"kiln: error: KILN_EXEC_PREFIX '{prefix}/work/main.d/' is not a usable"
             " directory: Not a directory\n"),
        ]
        for args, env, stderr in cases:
            with self.subTest(args=args, env=env):
                result = self.run_kiln(args + ["-c", "main.d"], env=env)
                self.assertEqual((result.returncode, result.stderr), (1, stderr))
                self.assertEqual(result.programs(), [])
                self.assertEqual(self.tree.files(), ["main.d"])

    def test_usable_settings_still_work(self):
        cases = [
            # The wrapper runs in place of each program.
            (["-wrapper", f",{self.tree.libexec_dir}/compd,-x"], {}, ["compd", "compd"]),
            ([], {"KILN_COMPARE_DEBUG": "-O0 -g"}, ["compd", "as", "compd"]),
            ([], {"KILN_EXEC_PREFIX": f"{self.tree.prefix}/lib/kiln/"}, ["compd", "as"]),
            # Not there, yet the program directory beside it is.
            ([], {"KILN_EXEC_PREFIX": f"{self.tree.prefix}/nothing/../lib/kiln/"},
             ["compd", "as"]),
        ]
        for args, env, programs in cases:
            with self.subTest(args=args, env=env):
                result = self.run_kiln(args + ["-c", "main.d"],
                                       env=dict(env, FAKE_TOOL_DUMP="same"))
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(result.programs(), programs)


if __name__ == "__main__":
    unittest.main()
