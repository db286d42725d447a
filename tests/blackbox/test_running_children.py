"""Running children as a user meets it: a real compile and link through the
fake programs, -pipe and -save-temps, children that fail, crash, cannot be
started or are still running when the driver is signalled, -wrapper, the
command echo of -v and -###, the -time reports, and response files. After
every run no temporary file may stay in the tree's private TMPDIR."""

import os
import re
import shutil
import signal
import time
import unittest
from contextlib import contextmanager

from kiln_harness import KilnTree, is_running, parse_response_file

BUG_REPORT = re.compile(r"Please submit a full bug report,\nwith preprocessed source if"
                        r" appropriate\.\nSee .* for instructions\.\n\Z")


def children_of(pid):
    """{pid: base name of argv[0]} of the live children of `pid`."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat_file:
                fields = stat_file.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                argv0 = cmdline.read().split(b"\0", 1)[0].decode(errors="replace")
        except (FileNotFoundError, ProcessLookupError, IndexError):
            continue
        if int(fields[1]) == pid and fields[0] != "Z":
            found[int(entry)] = os.path.basename(argv0)
    return found


def wait_until(condition, timeout=10.0):
    """Polls `condition` until it gives a true value, which it returns, or
    None after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.01)
    return None


def running_children(pid, names):
    """The children of `pid` when they are exactly the programs `names`."""
    found = children_of(pid)
    return found if sorted(found.values()) == sorted(names) else None


@contextmanager
def signal_disposition(number, handler):
    """Gives `number` the disposition `handler` in this process, and so in the
    drivers started meanwhile, whatever the test runner inherited."""
    previous = signal.signal(number, handler)
    try:
        yield
    finally:
        signal.signal(number, previous)


def time_file_word(word):
    """A word as -time=FILE writes it: bare, or quoted with ", \\ and $
    escaped when it holds one of them or white space."""
    if not re.search(r'["\\$\s]', word):
        return word
    return '"' + re.sub(r'(["\\$])', r"\\\1", word) + '"'


class RunningChildrenTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        self.tree.write("main.d", "void main() {}\n")
        self.tree.write("b.d", "int b;\n")

    def run_kiln(self, args, status=0, env=None, programs=None, stderr=None):
        """Runs the driver and checks its exit status, the programs it ran
        (when given), its standard error (when given) and that it left no
        temporary file."""
        result = self.tree.run(args, env=env)
        self.assertEqual(result.returncode, status, result.stderr)
        if programs is not None:
            self.assertEqual(result.programs(), list(programs))
        if stderr is not None:
            self.assertEqual(result.stderr, stderr)
        self.assertEqual(self.tree.temp_files(), [], "no temporary file may stay")
        return result

    def in_tmpdir(self, name):
        return os.path.dirname(name) == str(self.tree.tmpdir)

    def work_file(self, name):
        return (self.tree.work / name).read_text()

    # --- Building ---------------------------------------------------------

    def test_compile_and_link_hand_on_their_files(self):
        for linker in ("linkwrap", "ld"):
            with self.subTest(linker=linker):
                if linker == "linkwrap":
                    self.tree.add_program("linkwrap")
                else:
                    self.tree.remove_program("linkwrap")
                result = self.run_kiln(["-o", "app.elf", "main.d"],
                                       programs=["compd", "as", linker], stderr="")
                compd, assembler, link = result.commands()
                self.assertEqual(compd.args[0], "main.d")
                assembly = compd.output()
                self.assertTrue(self.in_tmpdir(assembly) and assembly.endswith(".s"), assembly)
                self.assertEqual(assembler.args[-1], assembly)
                obj = assembler.output()
                self.assertTrue(self.in_tmpdir(obj) and obj.endswith(".o"), obj)
                self.assertIn(obj, link.args)
                self.assertEqual(link.output(), "app.elf")
                self.assertEqual(self.work_file("app.elf").split()[0], f"{linker}:")
                self.assertEqual(self.tree.files(), ["app.elf", "b.d", "main.d"])

    def test_pipe_joins_the_compiler_and_the_assembler(self):
        # "-Wa,-" makes the fake assembler read its standard input to its end.
        result = self.run_kiln(["-pipe", "-v", "-Wa,-", "-c", "main.d"],
                               programs=["compd", "as"])
        compd, assembler = result.commands()
        self.assertEqual(compd.args[-2:], ["-o", "-"])
        self.assertTrue(assembler.stdin.startswith("compd: main.d"), assembler.stdin)
        self.assertEqual(assembler.output(), "main.o")
        self.assertEqual(self.work_file("main.o"), "as: -\n")
        echoed = [line for line in result.stderr.splitlines() if line.startswith(" /")]
        self.assertEqual(len(echoed), 2, result.stderr)
        self.assertTrue(echoed[0].endswith(" -o - |"), echoed[0])
        self.assertFalse(echoed[1].endswith("|"), echoed[1])

    def test_a_failing_stage_of_a_pipeline_fails_the_step(self):
        # The assembler writes x.o while the compiler fails or crashes beside
        # it: the object of the failed step goes.
        cases = [("compd=1", None, 1), ("as=1", None, 1), (None, "compd=11", 4)]
        for exit_codes, signals, status in cases:
            with self.subTest(exit=exit_codes, signal=signals):
                env = {"FAKE_TOOL_EXIT": exit_codes} if exit_codes else {
                    "FAKE_TOOL_SIGNAL": signals}
                self.run_kiln(["-pipe", "-Wa,-", "-c", "-o", "x.o", "main.d"], status=status,
                              env=env, programs=["compd", "as"])
                self.assertNotIn("x.o", self.tree.files())

    def test_children_use_the_drivers_standard_streams(self):
        result = self.tree.run(["-x", "d", "-c", "-", "-o", "x.o"], stdin="void main() {}\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.commands("compd")[0].stdin, "void main() {}\n")
        result = self.run_kiln(["-S", "-o", "-", "main.d"], programs=["compd"], stderr="")
        self.assertTrue(result.stdout.startswith("compd: main.d"), result.stdout)

    def test_save_temps_keeps_the_intermediate_files_and_ignores_pipe(self):
        result = self.run_kiln(
            ["-save-temps", "-pipe", "-o", "app.elf", "main.d"], programs=["compd", "as", "ld"],
            stderr="kiln: warning: -pipe ignored because -save-temps specified\n")
        compd, assembler, link = result.commands()
        self.assertEqual(compd.output(), "main.s")
        self.assertEqual(assembler.args[-3:], ["-o", "main.o", "main.s"])
        self.assertIn("main.o", link.args)
        self.assertEqual(self.tree.files(), ["app.elf", "b.d", "main.d", "main.o", "main.s"])
        self.assertTrue(self.work_file("main.s").startswith("compd: main.d"))

    # --- Children that fail -----------------------------------------------

    def test_exit_status_of_failing_children(self):
        cases = [
            # (FAKE_TOOL_EXIT, -pass-exit-codes, programs run, exit status)
            ("compd=1", False, ["compd"], 1),
            ("compd=5", False, ["compd"], 1),
            ("compd=5", True, ["compd"], 5),
            ("compd=3", False, ["compd"], 1),  # an ordinary failure on this host
            ("compd=3", True, ["compd"], 3),
            ("as=7", True, ["compd", "as"], 7),
            ("ld=2", True, ["compd", "as", "ld"], 2),
            # Only the low byte of an exit code is kept.
            ("compd=256", True, ["compd", "as", "ld"], 0),
        ]
        for exit_codes, pass_exit_codes, programs, status in cases:
            with self.subTest(exit=exit_codes, pass_exit_codes=pass_exit_codes):
                args = (["-pass-exit-codes"] if pass_exit_codes else []) + ["-o", "app.elf",
                                                                             "main.d"]
                # A child that fails without a word gets no word from the
                # driver either.
                self.run_kiln(args, status=status, env={"FAKE_TOOL_EXIT": exit_codes},
                              programs=programs, stderr="")
                # A failed link deletes what the linker wrote.
                self.assertEqual("app.elf" in self.tree.files(), status == 0)
                (self.tree.work / "app.elf").unlink(missing_ok=True)

    def test_pass_exit_codes_gives_the_greatest_status(self):
        self.tree.write("a.c")
        self.run_kiln(["-pass-exit-codes", "-c", "a.c", "main.d"], status=7,
                      env={"FAKE_TOOL_EXIT": "compc=2,as=7"}, programs=["compc", "compd", "as"])
        self.run_kiln(["-pass-exit-codes", "-c", "a.c", "main.d"], status=6,
                      env={"FAKE_TOOL_EXIT": "compc=6,as=4"}, programs=["compc", "compd", "as"])

    def test_child_killed_by_a_signal_is_an_internal_error(self):
        self.tree.add_program("linkwrap")
        cases = [
            ("compd", signal.SIGSEGV, "Segmentation fault", ["compd"]),
            ("compd", signal.SIGABRT, "Aborted", ["compd"]),
            ("as", signal.SIGKILL, "Killed", ["compd", "as"]),
            ("linkwrap", signal.SIGSEGV, "Segmentation fault", ["compd", "as", "linkwrap"]),
        ]
        for program, number, description, programs in cases:
            with self.subTest(program=program, signal=number):
                result = self.run_kiln(["-o", "app.elf", "main.d"], status=4,
                                       env={"FAKE_TOOL_SIGNAL": f"{program}={int(number)}"},
                                       programs=programs)
                first, rest = result.stderr.split("\n", 1)
                self.assertEqual(first, f"kiln: internal compiler error: {description}"
                                        f" (program {program})")
                self.assertRegex(rest, BUG_REPORT)

    def test_failing_compiler_stops_its_input_only(self):
        self.tree.write("a.c")
        result = self.run_kiln(["-o", "app.elf", "a.c", "main.d"], status=1,
                               env={"FAKE_TOOL_EXIT": "compc=1"},
                               programs=["compc", "compd", "as"], stderr="")
        # The assembler ran for main.d alone, and nothing was linked.
        self.assertEqual(result.commands("as")[0].args[-1], result.commands("compd")[0].output())
        self.assertNotIn("app.elf", self.tree.files())

    def test_outputs_of_a_failed_step_go_and_those_of_a_good_step_stay(self):
        self.tree.write("x.go")
        cases = [
            # (what, arguments, FAKE_TOOL_EXIT or None, status, first word of
            # x.o afterwards or None when it is gone)
            ("failing assembler under -c -o", ["-c", "-o", "x.o", "main.d"], "as=1", 1, None),
            ("good assembler under -c -o", ["-c", "-o", "x.o", "main.d"], None, 0, "as:"),
            ("good assembler, a later input fails", ["-c", "-o", "x.o", "main.d", "x.go"], None,
             1, "as:"),
            # The assembler's command was never made, so its output was never
            # registered: the file of an earlier build is not this run's.
            ("failing compiler under -c -o", ["-c", "-o", "x.o", "main.d"], "compd=1", 1,
             "stale"),
        ]
        for what, args, exit_codes, status, left in cases:
            with self.subTest(what):
                self.tree.write("x.o", "stale\n")
                env = {"FAKE_TOOL_EXIT": exit_codes} if exit_codes else None
                self.run_kiln(args, status=status, env=env)
                path = self.tree.work / "x.o"
                self.assertEqual(path.read_text().split()[0] if path.exists() else None, left)

    def test_a_later_assembler_failure_keeps_the_earlier_object(self):
        # b.o is a directory: the assembler cannot write it and fails, and the
        # driver never removes a directory.
        (self.tree.work / "b.o").mkdir()
        result = self.run_kiln(["-c", "main.d", "b.d"], status=1,
                               programs=["compd", "as", "compd", "as"])
        self.assertIn("cannot write b.o", result.stderr)
        self.assertEqual(self.work_file("main.o").split()[0], "as:")
        self.assertTrue((self.tree.work / "b.o").is_dir())

    def test_crashing_assembler_under_c_o_leaves_no_object(self):
        self.run_kiln(["-c", "-o", "x.o", "main.d"], status=4,
                      env={"FAKE_TOOL_SIGNAL": f"as={int(signal.SIGSEGV)}"})
        self.assertNotIn("x.o", self.tree.files())

    def test_failing_link_deletes_what_the_linker_wrote(self):
        # The fake linker writes its output before it fails; a build tool
        # would take a half-written program for an up-to-date one.
        cases = [
            # (fake-tool setting, exit status, start of standard error)
            ({"FAKE_TOOL_EXIT": "ld=1"}, 1, ""),
            ({"FAKE_TOOL_SIGNAL": "ld=9"}, 4, "kiln: internal compiler error: Killed (program ld)\n"),
        ]
        for env, status, stderr in cases:
            with self.subTest(env=env):
                result = self.run_kiln(["-o", "app.elf", "main.d"], status=status, env=env,
                                       programs=["compd", "as", "ld"])
                self.assertTrue(result.stderr.startswith(stderr), result.stderr)
                self.assertNotIn("app.elf", self.tree.files())
        # A successful link keeps it.
        self.run_kiln(["-o", "app.elf", "main.d"], programs=["compd", "as", "ld"])
        self.assertEqual(self.work_file("app.elf").split()[0], "ld:")

    def test_fatal_error_after_children_ran_deletes_their_temporaries(self):
        (self.tree.libexec_dir / "libltoplug.so").unlink()
        self.run_kiln(["-o", "app.elf", "main.d"], status=1, programs=["compd", "as"],
                      stderr="kiln: fatal error: -fuse-linker-plugin, but libltoplug.so not"
                             " found\ncompilation terminated.\n")
        self.assertNotIn("app.elf", self.tree.files())

    def test_program_that_cannot_be_started(self):
        cases = [
            # (program removed, arguments, programs that ran)
            ("compd", ["-o", "app.elf", "main.d"], []),
            ("compd", ["-pipe", "-c", "main.d"], []),
            ("as", ["-o", "app.elf", "main.d"], ["compd"]),
            ("as", ["-pipe", "-Wa,-", "-c", "main.d"], None),  # compd may not have logged
            ("ld", ["-o", "app.elf", "main.d"], ["compd", "as"]),
        ]
        for program, args, programs in cases:
            with self.subTest(program=program, args=args):
                with KilnTree() as tree:
                    tree.write("main.d")
                    tree.remove_program(program)
                    result = tree.run(args)
                    self.assertEqual((result.returncode, result.stderr),
                                     (1, f"kiln: error: {program}: No such file or directory\n"))
                    if programs is not None:
                        self.assertEqual(result.programs(), programs)
                    self.assertEqual(tree.temp_files(), [])
                    self.assertNotIn("app.elf", tree.files())

    def test_program_found_only_on_path(self):
        # The program search path is the last resort, where the program is
        # run by the name its command gives.
        self.tree.remove_program("compd")
        self.tree.add_program("compd", self.tree.path_dir)
        result = self.run_kiln(["-c", "main.d"], programs=["compd", "as"], stderr="")
        self.assertEqual(result.commands("compd")[0].argv[0], "compd")
        self.assertTrue(os.path.isabs(result.commands("as")[0].argv[0]))

    # --- Signals to the driver --------------------------------------------

    def signal_while_running(self, number, args, env, running, ready=None, to_group=False):
        """Starts the driver, waits until the children named in `running` run
        (and `ready`, when given, holds), sends `number` to the driver alone
        (or, `to_group`, to its process group, as a terminal's interrupt key
        does) and returns its Result once the children are gone too."""
        with signal_disposition(signal.SIGINT, signal.SIG_DFL), \
                signal_disposition(signal.SIGTERM, signal.SIG_DFL):
            process = self.tree.start(args, env=env)
        try:
            children = wait_until(lambda: running_children(process.pid, running))
            self.assertIsNotNone(children, f"{running} never ran")
            if ready:
                self.assertTrue(wait_until(ready), "the child never got ready")
            (os.killpg if to_group else os.kill)(process.pid, number)
            process.wait(timeout=30)
            left = wait_until(lambda: not any(is_running(pid) for pid in children) or None, 5)
            self.assertTrue(left, "a child outlived the driver")
        finally:
            result = self.tree.finish(process)
        self.assertEqual(result.returncode, -number, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertEqual(self.tree.temp_files(), [])
        return result

    def test_signal_to_the_driver_while_a_child_sleeps(self):
        for number, to_group in ((signal.SIGINT, False), (signal.SIGTERM, False),
                                 (signal.SIGINT, True)):
            with self.subTest(signal=number, to_group=to_group):
                result = self.signal_while_running(number, ["-o", "app.elf", "main.d"],
                                                   {"FAKE_TOOL_SLEEP": "compd=60"}, ["compd"],
                                                   to_group=to_group)
                self.assertEqual(result.programs(), [], "the child wrote nothing")
                self.assertNotIn("app.elf", self.tree.files())

    def test_signal_to_the_driver_while_a_pipeline_runs(self):
        # The assembler waits for the compiler's output; were it not ended with
        # the driver, it would write its object file after the clean-up.
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=number):
                result = self.signal_while_running(number, ["-pipe", "-Wa,-", "-o", "app.elf",
                                                            "main.d"],
                                                   {"FAKE_TOOL_SLEEP": "compd=60"},
                                                   ["compd", "as"])
                self.assertEqual(result.programs(), [], "no child wrote anything")

    def test_signal_deletes_the_output_of_the_running_step(self):
        # The assembler has written x.o and is still busy when the signal comes.
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=number):
                self.signal_while_running(number, ["-c", "-o", "x.o", "main.d"],
                                          {"FAKE_TOOL_BUSY": "as=60000"}, ["as"],
                                          ready=lambda: (self.tree.work / "x.o").exists())
                self.assertNotIn("x.o", self.tree.files())

    def test_ignored_interrupt_stays_ignored(self):
        with signal_disposition(signal.SIGINT, signal.SIG_IGN):
            process = self.tree.start(["-o", "app.elf", "main.d"],
                                      env={"FAKE_TOOL_SLEEP": "compd=0.5"})
        try:
            self.assertTrue(wait_until(lambda: "compd" in children_of(process.pid).values()))
            os.kill(process.pid, signal.SIGINT)
        finally:
            result = self.tree.finish(process)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.programs(), ["compd", "as", "ld"])
        self.assertIn("app.elf", self.tree.files())

    # --- -wrapper ---------------------------------------------------------

    def test_wrapper_runs_each_command(self):
        self.tree.add_program("wrap", self.tree.path_dir)
        compd = str(self.tree.libexec_dir / "compd")
        cases = [
            ("wrap,--flag", ["--flag"]),
            ("wrap,--flag,", ["--flag", ""]),  # a trailing comma: an empty argument
            (",,wrap,,--flag", ["--flag"]),   # leading and repeated commas are ignored
            ("wrap", []),
        ]
        for text, words in cases:
            with self.subTest(wrapper=text):
                result = self.run_kiln(["-wrapper", text, "-c", "main.d"], programs=["wrap"] * 2)
                for command, program in zip(result.commands(), ("compd", "as")):
                    self.assertEqual(command.args[:len(words)], words)
                    # Then the program of the command, found on the program
                    # prefixes, and its arguments.
                    found = command.args[len(words)]
                    self.assertEqual(os.path.basename(found), program)
                    self.assertTrue(os.path.samefile(
                        found, compd if program == "compd" else self.tree.tool_bin_dir / "as"))
                self.assertEqual(result.commands()[0].args[len(words) + 1], "main.d")
                self.assertEqual(self.work_file("main.o").split()[0], "wrap:")

    def test_wrapper_that_cannot_be_started(self):
        self.run_kiln(["-wrapper", "nowrap,-x", "-c", "main.d"], status=1, programs=[],
                      stderr="kiln: error: nowrap: No such file or directory\n")

    # --- The command echo -------------------------------------------------

    AWKWARD = ["a b", "$x", 'q"t', "back\\slash", ""]

    def echoed_assembler(self, stderr):
        lines = [line for line in stderr.splitlines() if re.match(r" \S*/as ", line)]
        self.assertEqual(len(lines), 1, stderr)
        return lines[0]

    def test_verbose_echo_shows_arguments_unquoted_then_runs(self):
        result = self.run_kiln(["-v", "-c", "-Wa,a b,$x,q\"t,back\\slash,", "main.d"],
                               programs=["compd", "as"])
        assembler = result.commands("as")[0]
        self.assertEqual(assembler.args[2:7], self.AWKWARD)
        line = self.echoed_assembler(result.stderr)
        self.assertIn(' -mbig a b $x q"t back\\slash "" -o main.o ', line)
        path = line.split(" ")[1]
        self.assertTrue(os.path.samefile(path, self.tree.tool_bin_dir / "as"))
        self.assertEqual(line, " " + " ".join([path] + [a or '""' for a in assembler.args]))

    def test_dry_run_echo_quotes_what_needs_it_and_runs_nothing(self):
        result = self.run_kiln(["-###", "-c", "-Wa,a b,$x,q\"t,back\\slash,", "main.d"],
                               programs=[])
        line = self.echoed_assembler(result.stderr)
        self.assertIn(' -m750cl -mbig "a b" "\\$x" "q\\"t" "back\\\\slash" "" -o main.o /', line)
        self.assertNotIn('"', line.split()[0], "a plain path is bare")
        compd_line = [line for line in result.stderr.splitlines() if "/compd " in line][0]
        self.assertIn(' "-mcpu=750" ', compd_line)
        self.assertEqual(self.tree.files(), ["b.d", "main.d"])

    # --- -time ------------------------------------------------------------

    def test_time_reports_each_child_on_standard_error(self):
        result = self.run_kiln(["-time", "-c", "main.d"], env={"FAKE_TOOL_BUSY": "compd=300"},
                               programs=["compd", "as"])
        reports = {}
        for line in result.stderr.splitlines():
            match = re.fullmatch(r"# (\S+) (\d+\.\d\d) (\d+\.\d\d)", line)
            self.assertTrue(match, f"not a time report: {line!r}")
            reports[match.group(1)] = float(match.group(2)) + float(match.group(3))
        self.assertGreaterEqual(reports.get("compd", 0), 0.2, result.stderr)
        self.assertLessEqual(set(reports), {"compd", "as"})

    def test_time_file_gets_one_line_per_child_appended(self):
        self.tree.write("times.txt", "earlier line\n")
        busy = {"FAKE_TOOL_BUSY": "compd=100,as=100"}
        args = ["-time=times.txt", "-c", "-Wa,a b,$x", "main.d"]
        first = self.run_kiln(args, env=busy, stderr="")
        second = self.run_kiln(args, env=busy, stderr="")
        lines = self.work_file("times.txt").splitlines()
        self.assertEqual(lines[0], "earlier line")
        commands = first.commands() + second.commands()
        self.assertEqual(len(lines), 1 + len(commands), lines)
        for line, command in zip(lines[1:], commands):
            user, system, rest = line.split(" ", 2)
            self.assertGreaterEqual(float(user) + float(system), 0.05, line)
            self.assertEqual(rest, " ".join(time_file_word(w)
                                            for w in [command.program] + command.args))
        self.assertIn(' "a b" "\\$x" ', lines[2])

    # --- Response files ---------------------------------------------------

    def test_the_drivers_own_response_file(self):
        self.tree.write("opts.rsp", "-c -o 'out file.o'\n main.d\n")
        result = self.run_kiln(["@opts.rsp"], programs=["compd", "as"], stderr="")
        self.assertEqual(result.commands("as")[0].output(), "out file.o")
        self.assertEqual(self.work_file("out file.o").split()[0], "as:")

    def test_response_files_that_give_nothing(self):
        (self.tree.work / "dir.rsp").mkdir()
        self.tree.write("empty.rsp", "")
        self.tree.write("blank.rsp", " \n\t\n")
        cases = [
            # (argument, exit status, standard error)
            ("@empty.rsp", 0, ""),
            ("@blank.rsp", 0, ""),
            ("@missing.rsp", 1, "kiln: error: @missing.rsp: No such file or directory\n"),
            ("@dir.rsp", 1, "kiln: error: @dir.rsp: No such file or directory\n"),
        ]
        for arg, status, stderr in cases:
            with self.subTest(arg=arg):
                result = self.run_kiln(["-c", arg, "main.d"], status=status, stderr=stderr,
                                       programs=["compd", "as"] if status == 0 else [])
                if status == 0:
                    self.assertEqual(result.commands("compd")[0].args[0], "main.d")

    def test_response_file_is_read_up_to_the_size_it_reports(self):
        # Seeking to the end of this file reports 0 bytes, so it holds no
        # argument; reading on to its end instead would never end for an
        # endless file such as /dev/zero.
        result = self.run_kiln(["-c", "@/proc/self/comm", "main.d"], programs=["compd", "as"],
                               stderr="")
        self.assertEqual(result.commands("compd")[0].args[0], "main.d")

    def test_response_file_that_names_itself(self):
        self.tree.write("self.rsp", "-c @self.rsp\n")
        # The message names the program as it was started.
        self.run_kiln(["@self.rsp", "main.d"], status=1, programs=[],
                      stderr=f"{self.tree.driver}: error: too many @-files encountered\n")
        shutil.copy2(self.tree.driver, self.tree.path_dir / "kiln")
        result = self.tree.run_program("kiln", ["@self.rsp", "main.d"])
        self.assertEqual((result.returncode, result.stderr),
                         (1, "kiln: error: too many @-files encountered\n"))

    def test_combined_inputs_reach_the_compiler_in_a_response_file(self):
        self.tree.write("my file.d")
        self.tree.write("it's.d")
        self.tree.write("two.rsp", "-o app.elf main.d 'my file.d' \"it's.d\"\n")
        cases = [
            # (extra arguments, FAKE_TOOL_EXIT, exit status)
            ([], None, 0),
            ([], "compd=1", 1),
        ]
        for extra, exit_codes, status in cases:
            with self.subTest(extra=extra, exit=exit_codes):
                env = {"FAKE_TOOL_EXIT": exit_codes} if exit_codes else None
                result = self.run_kiln(["@two.rsp"] + extra, status=status, env=env)
                compd = result.commands("compd")[0]
                response = compd.args[0]
                self.assertTrue(response.startswith("@") and self.in_tmpdir(response[1:]),
                                compd.args)
                self.assertFalse({"my file.d", "it's.d"} & set(compd.args), compd.args)
                self.assertEqual(parse_response_file(compd.response_files[response]),
                                 ["main.d", "my file.d", "it's.d"])
                self.assertFalse(os.path.exists(response[1:]))

    def test_save_temps_deletes_the_response_file(self):
        # The list repeats names of the command line and is no result of the
        # run: kept, it would pile up in TMPDIR, one file per run.
        self.tree.write("two.rsp", "-o app.elf main.d b.d\n")
        for run in range(2):
            result = self.run_kiln(["-save-temps", "@two.rsp"])
            compd = result.commands("compd")[0]
            response = compd.args[0]
            self.assertTrue(self.in_tmpdir(response[1:]), response)
            self.assertEqual(parse_response_file(compd.response_files[response]),
                             ["main.d", "b.d"])
        self.assertEqual(self.tree.files(),
                         ["app.elf", "b.d", "main.d", "main.o", "main.s", "two.rsp"])


if __name__ == "__main__":
    unittest.main()
