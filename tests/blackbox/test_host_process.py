"""The process layer and the host's limits as a user meets them: a driver
started with a standard stream closed, the signals that end a run (and the
children that are slow to end), a pipeline stage killed because a later one
failed, response files that are pipes or hold NUL bytes, scripts whose
interpreter is missing, and command lines longer than the system takes at
once. After every run no temporary file may stay in the tree's TMPDIR."""

import os
import signal
import time
import unittest

from kiln_harness import KilnTree, is_running, parse_response_file
from test_running_children import (BUG_REPORT, running_children, signal_disposition,
                                   wait_until)

# The signals that end a run with the clean-up.
FATAL_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE)

# The longest environment string the kernel takes, with its NUL.
ENVIRONMENT_STRING_LIMIT = 131072


class HostProcessTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        self.tree.write("main.d", "void main() {}\n")

    def run_shell(self, script, timeout=60):
        """Runs a bash script in the tree's work directory; "$KILN" is the
        driver."""
        return self.tree.run_program("/bin/bash", ["-c", script], timeout=timeout,
                                     env={"KILN": str(self.tree.driver)})

    def assert_no_temp_files(self):
        self.assertEqual(self.tree.temp_files(), [], "no temporary file may stay")

    # --- Standard streams closed ----------------------------------------

    def test_a_pipeline_runs_with_a_standard_stream_closed(self):
        # The pipe between the compiler and the assembler would otherwise get
        # the closed descriptor's number and be taken for that stream.
        for stream, redirection in ((0, "<&-"), (1, ">&-"), (2, "2>&-")):
            with self.subTest(closed=stream):
                result = self.run_shell(f'"$KILN" -pipe -Wa,- -c main.d {redirection}',
                                        timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.programs(), ["compd", "as"])
                self.assertTrue(result.commands("as")[0].stdin.startswith("compd: main.d"))
                self.assertEqual((self.tree.work / "main.o").read_text(), "as: -\n")
                self.assert_no_temp_files()

    # --- Signals ----------------------------------------------------------

    def signal_while_running(self, number, env, running, to_group=False):
        """Starts a compile and link, waits until the children named in
        `running` run, sends `number` to the driver (or its process group)
        and returns its Result and how long it took to end after the signal,
        once the children are gone too."""
        with signal_disposition(number, signal.SIG_DFL):
            process = self.tree.start(["-o", "app.elf", "main.d"], env=env)
        try:
            children = wait_until(lambda: running_children(process.pid, running))
            self.assertIsNotNone(children, f"{running} never ran")
            sent = time.monotonic()
            (os.killpg if to_group else os.kill)(process.pid, number)
            process.wait(timeout=30)
            took = time.monotonic() - sent
            # The driver waited for its children: none is left when it ends.
            self.assertFalse(any(is_running(pid) for pid in children), "a child outlived it")
        finally:
            result = self.tree.finish(process)
        self.assertEqual(result.returncode, -number, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assert_no_temp_files()
        self.assertNotIn("app.elf", self.tree.files())
        return result, took

    def test_every_fatal_signal_cleans_up(self):
        for number in FATAL_SIGNALS:
            for to_group in (False, True):
                with self.subTest(signal=number.name, to_group=to_group):
                    result, _ = self.signal_while_running(number, {"FAKE_TOOL_SLEEP": "compd=60"},
                                                          ["compd"], to_group)
                    self.assertEqual(result.programs(), [], "the child wrote nothing")

    def test_a_child_slow_to_end_is_waited_for_before_the_clean_up(self):
        # The compiler writes its temporary assembly half a second after the
        # signal; the clean-up after that still finds and deletes it.
        for number in (signal.SIGTERM, signal.SIGHUP):
            for to_group in (False, True):
                with self.subTest(signal=number.name, to_group=to_group):
                    self.signal_while_running(
                        number, {"FAKE_TOOL_SLEEP": "compd=60", "FAKE_TOOL_LATE": "compd=0.5"},
                        ["compd"], to_group)

    def test_a_child_that_does_not_end_is_killed(self):
        # Too slow: after the grace period the child is killed, so it never
        # writes, and the driver ends all the same.
        _, took = self.signal_while_running(
            signal.SIGTERM, {"FAKE_TOOL_SLEEP": "compd=60", "FAKE_TOOL_LATE": "compd=30"},
            ["compd"])
        self.assertLess(took, 20)

    def test_ignored_signals_stay_ignored(self):
        # The shell ignores the signal for the driver it starts (a test
        # runner's own child would get SIGPIPE back at its default).
        for name in ("HUP", "QUIT", "PIPE"):
            with self.subTest(signal=name):
                result = self.run_shell(
                    f"trap '' {name}; FAKE_TOOL_SLEEP=compd=1.5 \"$KILN\" -o app.elf main.d &"
                    f" kiln=$!; sleep 0.5; kill -{name} $kiln && wait $kiln",
                    timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.programs(), ["compd", "as", "ld"])
                self.assertIn("app.elf", self.tree.files())

    def test_a_reader_that_goes_away_ends_the_run_cleanly(self):
        # The reader leaves once the -v report shows the compiler's command;
        # the driver's next report line, once the compiler is done (and has
        # written its temporary assembly), meets a closed pipe.
        result = self.run_shell('FAKE_TOOL_SLEEP=compd=0.5 "$KILN" -v -o app.elf main.d 2>&1 |'
                                ' /usr/bin/grep -q -e -quiet; echo "${PIPESTATUS[0]}"',
                                timeout=60)
        self.assertEqual(result.stdout, f"{128 + signal.SIGPIPE}\n", result.stderr)
        self.assertEqual(result.programs(), ["compd"])
        self.assert_no_temp_files()
        self.assertNotIn("app.elf", self.tree.files())

    # --- A pipeline stage killed by a later stage's failure ---------------

    def test_a_broken_pipe_after_a_later_failure_reports_that_failure(self):
        cases = [
            # (extra arguments, FAKE_TOOL_EXIT, exit status, bug report)
            ([], "as=5", 1, False),
            (["-pass-exit-codes"], "as=5", 5, False),
            # Nothing failed after it: the compiler's end is its own.
            ([], None, 4, True),
        ]
        for extra, exit_codes, status, bug in cases:
            with self.subTest(extra=extra, exit=exit_codes):
                env = {"FAKE_TOOL_SIGNAL": f"compd={int(signal.SIGPIPE)}"}
                if exit_codes:
                    env["FAKE_TOOL_EXIT"] = exit_codes
                result = self.tree.run(extra + ["-pipe", "-Wa,-", "-c", "-o", "x.o", "main.d"],
                                       env=env)
                self.assertEqual(result.returncode, status, result.stderr)
                if bug:
                    self.assertTrue(result.stderr.startswith(
                        "kiln: internal compiler error: Broken pipe (program compd)\n"),
                        result.stderr)
                    self.assertRegex(result.stderr, BUG_REPORT)
                else:
                    self.assertEqual(result.stderr, "")
                self.assertNotIn("x.o", self.tree.files())
                self.assert_no_temp_files()

    # --- Response files ----------------------------------------------------

    def test_a_response_file_with_a_nul_byte_is_an_error(self):
        self.tree.write("b.d", "int b;\n")
        self.tree.write("list", b"main.d\0b.d\0")
        result = self.tree.run(["-c", "@list"])
        self.assertEqual((result.returncode, result.stderr),
                         (1, "kiln: error: response file list contains a NUL byte;"
                             " arguments must be separated by white space\n"))
        self.assertEqual(result.programs(), [])

    def test_a_response_file_that_is_a_pipe_is_read(self):
        self.tree.write("b.d", "int b;\n")
        os.mkfifo(self.tree.work / "fifo")
        result = self.run_shell('"$KILN" -c @<(printf "%s\\n" main.d b.d) &&'
                                ' { printf "%s\\n" -c main.d >fifo & "$KILN" @fifo; }')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([c.args[0] for c in result.commands("compd")],
                         ["main.d", "b.d", "main.d"])
        self.assert_no_temp_files()

    # --- Programs that cannot start ----------------------------------------

    def test_a_script_whose_interpreter_is_missing_names_the_interpreter(self):
        compd = self.tree.libexec_dir / "compd"
        compd.unlink()
        compd.write_text("#!/nonexistent/interpreter -x\nexit 0\n")
        compd.chmod(0o755)
        result = self.tree.run(["-c", "main.d"])
        self.assertEqual((result.returncode, result.stderr),
                         (1, f"kiln: error: {self.tree.driver.parent}/../libexec/kiln/"
                             "powerpc-eabi/4.8.2/compd: #! interpreter /nonexistent/interpreter:"
                             " No such file or directory\n"))
        self.assert_no_temp_files()

    # --- Long command lines ---------------------------------------------------

    @staticmethod
    def include_options(total_bytes):
        """Legal -I options of about `total_bytes` in all, each about 500
        bytes long."""
        directory = "/" + "/".join(["long-directory-name"] * 25)
        count = total_bytes // (len(directory) + 8)
        return [f"-I{directory}/{i}" for i in range(count)]

    def test_options_too_long_for_one_environment_string_go_in_a_file(self):
        options = self.include_options(1 << 20)
        result = self.tree.run(["-c", "main.d"] + options)
        self.assertEqual(result.returncode, 0, result.stderr)
        for command in result.commands():
            with self.subTest(program=command.program):
                name = command.collect_kiln_options_file
                self.assertIsNotNone(name)
                self.assertEqual(os.path.dirname(name), str(self.tree.tmpdir))
                text = command.env["COLLECT_KILN_OPTIONS"]
                self.assertTrue(text.startswith("'-c' '-I' '/long-directory-name/"), text[:80])
                self.assertIn(f"/{len(options) - 1}' '-mcpu=750'", text[-200:])
                self.assertGreater(len(text), ENVIRONMENT_STRING_LIMIT)
        compd_args = result.commands("compd")[0].args
        self.assertEqual(compd_args.count("-I"), len(options))
        self.assertTrue(options[-1].endswith(compd_args[compd_args.index("-o") - 1]))
        self.assert_no_temp_files()

    def test_short_options_stay_in_the_environment_string(self):
        result = self.tree.run(["-c", "main.d"] + self.include_options(10000))
        self.assertEqual(result.returncode, 0, result.stderr)
        compd = result.commands("compd")[0]
        self.assertIsNone(compd.collect_kiln_options_file)
        self.assertTrue(compd.env["COLLECT_KILN_OPTIONS"].startswith("'-c' '-I' '/"))

    def test_an_argument_vector_too_long_for_the_system_goes_in_a_response_file(self):
        # More than the system takes in one argument vector (a quarter of the
        # stack limit: 2 MiB by default), given in the driver's own response
        # file; the -### echo still shows every argument.
        options = self.include_options(3 << 20)
        self.tree.write("options.rsp", "\n".join(options) + "\n")
        result = self.tree.run(["-c", "main.d", "@options.rsp"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.programs(), ["compd", "as"])
        compd, assembler = result.commands()
        self.assertEqual(len(compd.args), 1, compd.args[:3])
        response = compd.args[0]
        self.assertTrue(response.startswith("@"), response)
        self.assertEqual(os.path.dirname(response[1:]), str(self.tree.tmpdir))
        compd_args = compd.expanded_args()
        self.assertEqual(compd_args[0], "main.d")
        self.assertEqual(compd_args.count("-I"), len(options))
        self.assertTrue(options[-1].endswith(compd_args[compd_args.index("-o") - 1]))
        # The assembler's short vector is passed as it is, and it reads the
        # assembly that the compiler wrote to the name in the response file.
        self.assertEqual(assembler.args[-1], compd.output())
        self.assertEqual(assembler.output(), "main.o")
        self.assert_no_temp_files()

        echo = self.tree.run(["-###", "-c", "main.d", "@options.rsp"])
        self.assertEqual(echo.returncode, 0)
        self.assertEqual(echo.stderr.count(" -I /long-directory-name/"), len(options))


if __name__ == "__main__":
    unittest.main()
