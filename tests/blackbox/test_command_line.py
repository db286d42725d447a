"""The driver's command line as a user meets it: the answers of -dumpversion
and -dumpmachine, the messages for bad options and missing files, and exit
statuses, for every kind of awkward argument vector."""

import subprocess
import unittest

from kiln_harness import NO_INPUT, KilnTree, unrecognized


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)

    def run_kiln(self, *args, programs=(), **kwargs):
        """Runs the driver; `programs` are the children it must run."""
        result = self.tree.run(list(args), **kwargs)
        self.assertEqual(result.programs(), list(programs))
        self.assertEqual(self.tree.temp_files(), [], "no temporary file may stay")
        return result

    def test_dump_options_answer_at_once(self):
        cases = [
            (["-dumpversion"], "4.8.2\n"),
            (["-dumpmachine"], "powerpc-eabi\n"),
            # Later arguments are never looked at.
            (["-dumpversion", "-fbogus", "missing.d", "-o"], "4.8.2\n"),
            (["-O2", "-dumpmachine", "--no-such-option"], "powerpc-eabi\n"),
        ]
        for args, stdout in cases:
            with self.subTest(args=args):
                result = self.run_kiln(*args)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, stdout, ""))

    def test_no_input_files_is_fatal(self):
        for args in ([], ["-O2", "-mrvl"], ["-c", "-o", "x.o"]):
            with self.subTest(args=args):
                result = self.run_kiln(*args)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (1, "", NO_INPUT))

    def test_option_problems_are_reported_in_command_line_order(self):
        cases = [
            (["-o"], "kiln: error: missing filename after '-o'\n"),
            (["-MF"], "kiln: error: missing filename after '-MF'\n"),
            (["-x"], "kiln: error: missing argument to '-x'\n"),
            (["-falign-functions=four"],
             "kiln: error: argument to '-falign-functions=' should be a non-negative integer\n"),
            (["-fkeep-inline-dllexport"],
             "kiln: error: command line option '-fkeep-inline-dllexport' is not supported by"
             " this configuration\n"),
            (["-ftls-model=weird"],
             "kiln: error: unknown TLS model 'weird'\n"
             "kiln: note: valid arguments to '-ftls-model=' are: global-dynamic initial-exec"
             " local-dynamic local-exec\n"),
            (["-mfloat-gprs=maybe"],
             "kiln: error: unrecognized argument in option '-mfloat-gprs=maybe'\n"
             "kiln: note: valid arguments to '-mfloat-gprs=' are: double no single yes\n"),
            (["-quiet", "-auxbase", "x"],
             "kiln: error: unrecognized command line option '-quiet'\n"
             "kiln: error: unrecognized command line option '-auxbase x'\n"),
            (["-fxref"], "kiln: warning: switch '-fxref' is no longer supported\n"),
            (["-mabi=d32"], "kiln: warning: using old darwin ABI\n"),
            (["-mfused-madd"],
             "kiln: warning: '-mfused-madd' is deprecated; use '-ffp-contract=' instead\n"),
            (["-fhandle-exceptions"],
             "kiln: warning: -fhandle-exceptions has been renamed -fexceptions (and is now on"
             " by default)\n"),
            (["missing.d"], "kiln: error: missing.d: No such file or directory\n"),
            (["-o", "a.elf", "-mcpu=G9", "gone.o", "-Tbss"],
             "kiln: error: unrecognized argument in option '-mcpu=G9'\n"
             "kiln: note: valid arguments to '-mcpu=' are: 401 403 405 405fp 440 440fp 464"
             " 464fp 476 476fp 505 601 602 603 603e 604 604e 620 630 740 7400 7450 750 801"
             " 821 823 8540 8548 860 970 G3 G4 G5 a2 cell e300c2 e300c3 e500mc e500mc64"
             " e5500 e6500 ec603e native power3 power4 power5 power5+ power6 power6x power7"
             " power8 powerpc powerpc64 rs64 titan\n"
             "kiln: error: gone.o: No such file or directory\n"
             "kiln: error: missing argument to '-Tbss'\n"),
        ]
        for args, messages in cases:
            with self.subTest(args=args):
                result = self.run_kiln(*args)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (1, "", messages + NO_INPUT))

    def test_errors_stop_the_run_before_anything_would_run(self):
        self.tree.write("main.d", "void main() {}\n")
        result = self.run_kiln("-mcpu=G9", "main.d")
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("sorry", result.stderr)

    def test_unknown_save_temps_word_is_fatal(self):
        self.tree.write("main.d")
        result = self.run_kiln("-save-temps=all", "main.d")
        self.assertEqual((result.returncode, result.stderr),
                         (1, "kiln: fatal error: '-save-temps=all' is an unknown -save-temps"
                             " option\ncompilation terminated.\n"))

    def test_warnings_about_the_recorded_command_line(self):
        self.tree.write("main.d")
        cases = [
            (["-pipe", "-save-temps", "main.d"],
             "kiln: warning: -pipe ignored because -save-temps specified\n"),
            # Without -c the D language driver adds its libraries after -x.
            (["-c", "main.d", "-x", "c"],
             "kiln: warning: '-x c' after last input file has no effect\n"),
        ]
        for args, warning in cases:
            with self.subTest(args=args):
                programs = ["compd", "as"] + ([] if "-c" in args else ["ld"])
                result = self.run_kiln(*args, programs=programs)
                self.assertEqual((result.returncode, result.stderr), (0, warning))

    def test_a_valid_command_line_compiles_and_links(self):
        self.tree.write("main.d")
        result = self.run_kiln("-mrvl", "-O2", "-o", "app.elf", "main.d",
                               programs=["compd", "as", "ld"])
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
        self.assertEqual(self.tree.files(), ["app.elf", "main.d"])

    def test_archive_member_offsets(self):
        self.tree.write("lib.a")
        self.assertEqual(self.run_kiln("lib.a@0x1000", programs=["ld"]).stderr, "")
        self.assertEqual(self.run_kiln("nolib.a@0x1000").stderr,
                         "kiln: error: nolib.a@0x1000: No such file or directory\n" + NO_INPUT)

    def test_awkward_argument_vectors_never_crash(self):
        long_option = "-f" + "x" * 100000  # near the host's limit for one argument
        cases = [
            ([""], "kiln: error: : No such file or directory\n" + NO_INPUT),
            (["-"], "kiln: error: -E or -x required when input is from standard input\n"),
            ([long_option], unrecognized(long_option) + NO_INPUT),
            (["-\xff\xfe", "-mcpu=\xe9"],
             "kiln: error: unrecognized argument in option '-mcpu=\xe9'\n"),
            (["caf\xe9.d"], "kiln: error: caf\xe9.d: No such file or directory\n" + NO_INPUT),
            (["-o", ""], NO_INPUT),
            (["-Wa,", "-Wp,", "--sysroot="], NO_INPUT),
            # An empty -Wl, piece is still linker input.
            (["-Wl,"], ""),
            (["--"], unrecognized("--") + NO_INPUT),
            (["---"], unrecognized("---") + NO_INPUT),
            (["--std"], unrecognized("--std") + NO_INPUT),
            (["--machine"], unrecognized("--machine") + NO_INPUT),
        ]
        for name in ("-L", "-B", "-l", "-T", "-specs", "--sysroot", "-Xlinker", "-wrapper",
                     "--param", "-aux-info", "--for-linker", "-u", "-e", "-idirafter"):
            cases.append(([name], None))
        for args, stderr in cases:
            with self.subTest(args=[a[:20] for a in args]):
                result = self.tree.run(list(args))
                self.assertEqual(self.tree.temp_files(), [])
                if args == ["-Wl,"]:
                    self.assertEqual((result.returncode, result.programs()), (0, ["ld"]))
                    continue
                self.assertEqual(result.returncode, 1, result.stderr[:500])
                if stderr is None:
                    self.assertRegex(result.stderr, r"^kiln: error: [^\n]+ after '"
                                     + args[0] + r"'\n|^kiln: error: missing argument to '")
                elif stderr.endswith(NO_INPUT):
                    self.assertEqual(result.stderr, stderr)
                else:
                    self.assertTrue(result.stderr.startswith(stderr), result.stderr[:500])

    def test_response_files_are_read_before_decoding(self):
        self.tree.write("args.rsp", "-mcpu=G9 'missing file.d'\n")
        result = self.run_kiln("@args.rsp")
        self.assertTrue(result.stderr.startswith(
            "kiln: error: unrecognized argument in option '-mcpu=G9'\n"), result.stderr)
        self.assertIn("kiln: error: missing file.d: No such file or directory\n", result.stderr)

    def test_time_file_is_opened_for_appending(self):
        self.tree.write("times.log", "earlier run\n")
        self.run_kiln("-time=times.log")
        self.assertEqual((self.tree.work / "times.log").read_text(), "earlier run\n")

    def test_program_name_comes_from_argv0(self):
        result = subprocess.run(["./bin/kcross"], executable=str(self.tree.driver),
                                capture_output=True, text=True, env=self.tree.environment())
        self.assertEqual(result.stderr,
                         "kcross: fatal error: no input files\ncompilation terminated.\n")


if __name__ == "__main__":
    unittest.main()
