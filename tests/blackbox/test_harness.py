"""Tests of kiln_harness and of fake-tool, run through installed trees."""

import os
import signal
import stat
import subprocess
import time
import unittest

from kiln_harness import (LIBEXEC_PROGRAMS, LINKER_PLUGIN, TOOL_PROGRAMS, KilnTree, is_running,
                          parse_response_file)

DEFAULT_RECORDED = ("COLLECT_KILN", "COLLECT_KILN_OPTIONS", "COLLECT_LTODRIVE",
                    "COMPILER_PATH", "LIBRARY_PATH", "KILN_EXEC_PREFIX")


def is_executable_file(path):
    return path.is_file() and not path.is_symlink() and os.access(path, os.X_OK)


class TreeLayoutTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)

    def test_installs_the_driver_and_every_program(self):
        tree = self.tree
        self.assertTrue(is_executable_file(tree.prefix / "bin" / "kiln"))
        libexec = tree.prefix / "libexec/kiln/powerpc-eabi/4.8.2"
        for name in LIBEXEC_PROGRAMS:
            self.assertTrue(is_executable_file(libexec / name), name)
        for name in TOOL_PROGRAMS:
            self.assertTrue(is_executable_file(tree.prefix / "powerpc-eabi/bin" / name), name)
        self.assertTrue((libexec / LINKER_PLUGIN).is_file())
        self.assertFalse((libexec / "linkwrap").exists())
        self.assertTrue((tree.prefix / "lib/kiln/powerpc-eabi/4.8.2").is_dir())
        self.assertEqual(tree.temp_files(), [])
        self.assertEqual(tree.files(), [])

    def test_programs_can_be_added_and_removed(self):
        tree = self.tree
        linkwrap = tree.add_program("linkwrap")
        self.assertEqual(linkwrap, tree.libexec_dir / "linkwrap")
        self.assertEqual(tree.run_program(linkwrap, []).programs(), ["linkwrap"])
        tree.remove_program("as")
        tree.remove_program("compd")
        self.assertFalse((tree.tool_bin_dir / "as").exists())
        self.assertFalse((tree.libexec_dir / "compd").exists())
        self.assertTrue((tree.tool_bin_dir / "ld").exists())

    def test_lib_and_work_files(self):
        tree = self.tree
        script = tree.add_lib_file("rvl.ld", "SECTIONS {}\n")
        crt = tree.add_lib_file("sub/crt0.o", b"\x7fELF")
        self.assertEqual(script.read_text(), "SECTIONS {}\n")
        self.assertEqual(crt, tree.lib_dir / "sub/crt0.o")
        self.assertEqual(crt.read_bytes(), b"\x7fELF")
        tree.write("main.d", "void main() {}\n")
        tree.write("dir/other.d")
        (tree.tmpdir / "ccAbc123.s").write_text("")
        self.assertEqual(tree.files(), ["dir/other.d", "main.d"])
        self.assertEqual(tree.temp_files(), ["ccAbc123.s"])

    def test_smaller_trees(self):
        with KilnTree(programs=("compd",), tools=(), linker_plugin=False) as tree:
            self.assertEqual(sorted(os.listdir(tree.libexec_dir)), ["compd"])
            self.assertEqual(os.listdir(tree.tool_bin_dir), [])

    def test_context_manager_removes_the_tree(self):
        with KilnTree(prefix_name="with space") as tree:
            self.assertEqual(tree.prefix.name, "with space")
            self.assertTrue(is_executable_file(tree.driver))
            base = tree.base
        self.assertFalse(base.exists())


class FakeToolTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        self.compd = self.tree.libexec_dir / "compd"

    def run_compd(self, args, env=None, **kwargs):
        return self.tree.run_program(self.compd, args, env=env, **kwargs)

    def only_command(self, result):
        commands = result.commands()
        self.assertEqual(len(commands), 1, result.stderr)
        return commands[0]

    def test_logs_its_name_and_every_argument(self):
        args = ["-quiet", "a b", "it's \"quoted\"", "back\\slash", "tab\tnew\nline\x01",
                "", "caf\u00e9", os.fsdecode(b"raw\xff\x80")]
        result = self.run_compd(args)
        self.assertEqual(result.returncode, 0, result.stderr)
        command = self.only_command(result)
        self.assertEqual(command.program, "compd")
        self.assertEqual(command.argv, [str(self.compd)] + args)
        self.assertEqual(command.args, args)
        self.assertIsNone(command.stdin)

    def test_takes_its_name_from_argv0(self):
        result = self.tree.run_program(self.tree.tool_bin_dir / "objcopy", ["x.o"])
        self.assertEqual(result.programs(), ["objcopy"])

    def test_records_the_driver_variables_by_default(self):
        result = self.run_compd([], env={"COMPILER_PATH": "/a:/b", "COLLECT_KILN": "kiln",
                                         "KILN_EXEC_PREFIX": ""})
        env = self.only_command(result).env
        self.assertEqual(set(env), set(DEFAULT_RECORDED))
        self.assertEqual(env["COMPILER_PATH"], "/a:/b")
        self.assertEqual(env["COLLECT_KILN"], "kiln")
        self.assertEqual(env["KILN_EXEC_PREFIX"], "")
        self.assertIsNone(env["LIBRARY_PATH"])

    def test_records_the_named_variables_of_a_clean_environment(self):
        os.environ["KILN_HARNESS_LEAK"] = "from the test process"
        self.addCleanup(os.environ.pop, "KILN_HARNESS_LEAK")
        result = self.run_compd([], env={
            "FAKE_TOOL_RECORD_ENV": "PATH,TMPDIR,FAKE_TOOL_LOG,KILN_HARNESS_LEAK,EXTRA",
            "EXTRA": "x=y,z"})
        env = self.only_command(result).env
        self.assertEqual(env, {"PATH": str(self.tree.path_dir),
                               "TMPDIR": str(self.tree.tmpdir),
                               "FAKE_TOOL_LOG": str(self.tree.log_path),
                               "KILN_HARNESS_LEAK": None,
                               "EXTRA": "x=y,z"})

    def test_writes_every_output_file(self):
        result = self.run_compd(["main.d", "-o", "out.s", "-quiet", "-osub/other.o", "x.d"],
                                env=None)
        self.assertEqual(result.returncode, 1)  # sub/ does not exist
        self.assertIn("sub/other.o", result.stderr)
        self.tree.write("sub/.keep")
        result = self.run_compd(["main.d", "-o", "out.s", "-quiet", "-osub/other.o", "x.d"])
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in ("out.s", "sub/other.o"):
            self.assertEqual((self.tree.work / name).read_text(), "compd: main.d x.d\n")
        self.assertEqual(self.only_command(result).output(), "sub/other.o")

    def test_dash_output_is_standard_output(self):
        result = self.run_compd(["main.d", "-o", "-"])
        self.assertEqual(result.stdout, "compd: main.d\n")
        self.assertEqual(self.tree.files(), [])

    def test_dash_input_reads_standard_input(self):
        result = self.tree.run_program(self.tree.tool_bin_dir / "as",
                                       ["-mbig", "-o", "main.o", "-"], stdin="compd: main.d\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.only_command(result).stdin, "compd: main.d\n")
        self.assertEqual((self.tree.work / "main.o").read_text(), "as: -\n")

    def test_pipeline_of_two_programs(self):
        env = self.tree.environment()
        writer = subprocess.Popen([str(self.compd), "main.d", "-o", "-"], env=env,
                                  cwd=self.tree.work, stdout=subprocess.PIPE)
        reader = subprocess.run([str(self.tree.tool_bin_dir / "as"), "-o", "main.o", "-"],
                                env=env, cwd=self.tree.work, stdin=writer.stdout)
        writer.stdout.close()
        self.assertEqual((writer.wait(), reader.returncode), (0, 0))
        logged = {c.program: c for c in self.tree.read_log()}
        self.assertEqual(logged["as"].stdin, "compd: main.d\n")

    def test_exit_status_for_the_named_program_only(self):
        result = self.run_compd(["-o", "out.s"], env={"FAKE_TOOL_EXIT": "as=5,compd=3"})
        self.assertEqual(result.returncode, 3)
        self.assertTrue((self.tree.work / "out.s").exists())
        self.only_command(result)
        result = self.run_compd([], env={"FAKE_TOOL_EXIT": "as=5,compdx=4"})
        self.assertEqual(result.returncode, 0)

    def test_signal_after_logging_and_writing(self):
        for number in (signal.SIGSEGV, signal.SIGKILL, signal.SIGTERM):
            with self.subTest(signal=number):
                result = self.run_compd(["-o", "out.s"],
                                        env={"FAKE_TOOL_SIGNAL": f"ld=2,compd={int(number)}"})
                self.assertEqual(result.returncode, -number)
                self.only_command(result)
                self.assertTrue((self.tree.work / "out.s").exists())

    def test_sleeps_before_anything_else(self):
        began = time.monotonic()
        result = self.run_compd([], env={"FAKE_TOOL_SLEEP": "compd=0.3"})
        self.assertGreaterEqual(time.monotonic() - began, 0.3)
        self.assertEqual(result.returncode, 0)

        process = self.tree.start(["-o", "out.s"], env={"FAKE_TOOL_SLEEP": "compd=60"},
                                  program=self.compd)
        time.sleep(0.2)
        process.send_signal(signal.SIGINT)
        result = self.tree.finish(process, timeout=10)
        self.assertEqual(result.returncode, -signal.SIGINT)
        self.assertEqual(result.commands(), [])
        self.assertEqual(self.tree.files(), [])

    def test_finish_ends_what_a_run_left_behind(self):
        compd = self.compd
        began = time.monotonic()
        result = self.tree.run_program(
            "/bin/sh", ["-c", f"'{compd}' -o late.s & echo $!"],
            env={"FAKE_TOOL_SLEEP": "compd=60"})
        self.assertLess(time.monotonic() - began, 30)
        self.assertEqual(result.returncode, 0)
        left_behind = int(result.stdout)
        for _ in range(100):
            if not is_running(left_behind):
                break
            time.sleep(0.05)
        self.assertFalse(is_running(left_behind))
        self.assertEqual(self.tree.files(), [])

    def test_works_without_a_log(self):
        result = self.run_compd(["main.d", "-o", "out.s"], env={"FAKE_TOOL_LOG": None})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.commands(), [])
        self.assertFalse(self.tree.log_path.exists())
        self.assertEqual((self.tree.work / "out.s").read_text(), "compd: main.d\n")

    def test_each_run_starts_a_fresh_log(self):
        self.run_compd(["first"])
        result = self.run_compd(["second"])
        self.assertEqual([c.args for c in result.commands()], [["second"]])

    def test_programs_running_together_log_whole_lines(self):
        env = self.tree.environment()
        arg = "x" * 5000
        processes = [subprocess.Popen([str(self.tree.tool_bin_dir / "ld"), arg, str(i)],
                                      env=env, cwd=self.tree.work) for i in range(8)]
        self.assertEqual([p.wait() for p in processes], [0] * 8)
        logged = self.tree.read_log()
        self.assertEqual(sorted(c.args[1] for c in logged), [str(i) for i in range(8)])

    def test_records_readable_response_files(self):
        rsp = self.tree.write("args.rsp", "-o 'out file.o'\n\\@x\n")
        result = self.run_compd([f"@{rsp}", "@missing", "@"])
        command = self.only_command(result)
        self.assertEqual(command.response_files, {f"@{rsp}": "-o 'out file.o'\n\\@x\n"})
        self.assertEqual(command.expanded_args(), ["-o", "out file.o", "@x", "@missing", "@"])
        self.assertEqual(command.output(), "out file.o")


class ParseResponseFileTest(unittest.TestCase):
    def test_syntax(self):
        cases = [
            ("a b\tc\n", ["a", "b", "c"]),
            ("", []),
            (" \r\n\v\f", []),
            ("'a b' \"c d\"", ["a b", "c d"]),
            ("'say \"hi\"' \"it's\"", ['say "hi"', "it's"]),
            ("a\\ b c\\\\d \\'", ["a b", "c\\d", "'"]),
            ("'a\\'b'", ["a'b"]),
            ("a'b c'\"d\"e", ["ab cde"]),
            ("'' x \"\"", ["", "x", ""]),
            ('a "b c"\n\\ d', ["a", "b c", " d"]),
            ("end\\", ["end"]),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(parse_response_file(text), expected)


if __name__ == "__main__":
    unittest.main()
