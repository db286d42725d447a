"""A run never destroys a user's file: an output that is one of the run's
inputs (under any spelling) or that two inputs would both write stops the
run before anything runs; -save-temps gives every kept intermediate file a
name of its own; standard output is never a file to delete; a failed step's
outputs go, a user's inputs stay."""

import os
import unittest

from kiln_harness import KilnTree

SOURCES = ("ok.c", "main.c", "util.c", "x.c", "x.s", "foo.i", "a/x.c", "b/x.c", "main.d")


class UserFilesTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        for name in SOURCES:
            self.tree.write(name, f"the user's {name}\n")
        (self.tree.work / "out").mkdir()
        os.symlink("ok.c", self.tree.work / "soft.c")
        os.link(self.tree.work / "ok.c", self.tree.work / "hard.c")

    def contents(self):
        return {name: (self.tree.work / name).read_text() for name in self.tree.files()}

    def assert_stopped(self, args, stderr, env=None):
        """The run reports `stderr`, exits with 1, runs nothing and leaves
        every file as it was."""
        before = self.contents()
        result = self.tree.run(args, env=env)
        self.assertEqual((result.returncode, result.stderr), (1, stderr), args)
        self.assertEqual(result.programs(), [], args)
        self.assertEqual(self.contents(), before, args)
        self.assertEqual(self.tree.temp_files(), [])

    def run_kiln(self, args, status=0, env=None):
        result = self.tree.run(args, env=env)
        self.assertEqual(result.returncode, status, result.stderr)
        self.assertEqual(self.tree.temp_files(), [])
        return result

    def test_an_output_that_is_an_input_stops_the_run(self):
        absolute_ok = str(self.tree.work / "ok.c")
        cases = [
            # (arguments, the output and the input named by the error)
            (["-c", "ok.c", "-o", "ok.c"], "ok.c", "ok.c"),
            (["-S", "-o", "x.c", "x.c"], "x.c", "x.c"),
            (["-E", "-o", "main.c", "main.c"], "main.c", "main.c"),
            (["-o", "util.c", "main.c", "util.c"], "util.c", "util.c"),
            # Other spellings, a symbolic and a hard link.
            (["-c", "ok.c", "-o", "./ok.c"], "./ok.c", "ok.c"),
            (["-c", "ok.c", "-o", "a/../ok.c"], "a/../ok.c", "ok.c"),
            (["-c", absolute_ok, "-o", "ok.c"], "ok.c", absolute_ok),
            (["-c", "ok.c", "-o", "soft.c"], "soft.c", "ok.c"),
            (["-c", "hard.c", "-o", "ok.c"], "ok.c", "hard.c"),
            # An input that is only given to the linker is the user's file too.
            (["-o", "ok.o", "main.d", "ok.o"], "ok.o", "ok.o"),
            # The outputs that -c and -S name after the input.
            (["-S", "x.c", "x.s"], "x.s", "x.s"),
            (["-c", "ok.c", "out/../ok.o"], "ok.o", "out/../ok.o"),
            # The dependency file that -MF and D's own options name.
            (["-MMD", "-MF", "ok.c", "-c", "ok.c"], "ok.c", "ok.c"),
            (["-MD", "-MFsoft.c", "-c", "ok.c"], "soft.c", "ok.c"),
            (["-M", "-MF", "main.d", "main.d"], "main.d", "main.d"),
            (["-c", "-fmake-deps=main.d", "main.d"], "main.d", "main.d"),
            (["-c", "-fmake-mdeps=./main.d", "main.d"], "./main.d", "main.d"),
        ]
        self.tree.write("ok.o", "the user's object\n")
        for args, output, input_name in cases:
            with self.subTest(args=args):
                # The children would fail, so a failure queue would delete
                # the output too: nothing may run at all.
                self.assert_stopped(args, f"kiln: error: output file '{output}' would overwrite"
                                          f" input file '{input_name}'\n",
                                    env={"FAKE_TOOL_EXIT": "compc=1,compd=1,as=1,ld=1"})

    def test_standard_output_and_the_null_device_are_never_inputs(self):
        self.tree.write("-", "a file named -\n")
        cases = [
            (["-E", "-o", "-", "main.c"], ["compc"]),
            (["-x", "c", "-E", "-o", "/dev/null", "/dev/null"], ["compc"]),
            (["-S", "-o", "/dev/null", "main.d"], ["compd"]),
        ]
        for args, programs in cases:
            with self.subTest(args=args):
                result = self.run_kiln(args)
                self.assertEqual(result.programs(), programs)
        self.assertEqual((self.tree.work / "-").read_text(), "a file named -\n")

    def test_a_failing_step_never_deletes_a_file_named_like_standard_output(self):
        self.tree.write("-", "a file named -\n")
        cases = [
            # (arguments, fake-tool setting, programs run)
            (["-c", "-o", "-", "main.d"], "compd=1", ["compd"]),
            (["-c", "-o", "-", "main.d"], "as=1", ["compd", "as"]),
            (["-S", "-o", "-", "ok.c"], "compc=1", ["compc"]),
            (["-o", "-", "main.d"], "ld=1", ["compd", "as", "ld"]),
        ]
        for args, exit_codes, programs in cases:
            with self.subTest(args=args, exit=exit_codes):
                result = self.run_kiln(args, status=1, env={"FAKE_TOOL_EXIT": exit_codes})
                self.assertEqual(result.programs(), programs)
                self.assertEqual((self.tree.work / "-").read_text(), "a file named -\n")

    def test_two_inputs_compiled_to_one_file_stop_the_run(self):
        cases = [
            (["-c", "a/x.c", "b/x.c"], "'a/x.c' and 'b/x.c' would both be compiled to 'x.o'"),
            (["-S", "a/x.c", "b/x.c"], "'a/x.c' and 'b/x.c' would both be compiled to 'x.s'"),
            (["-c", "x.c", "x.s"], "'x.c' and 'x.s' would both be compiled to 'x.o'"),
            (["-save-temps", "-c", "x.c", "a/x.c"],
             "'x.c' and 'a/x.c' would both be compiled to 'x.o'"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assert_stopped(args, f"kiln: error: {message}\n")
        # Inputs of one base name are fine where their outputs differ.
        self.tree.write("x.h")
        self.tree.write("a/x.s")
        for args in (["-o", "app", "a/x.c", "b/x.c"], ["-c", "a/x.c", "x.h"],
                     ["-S", "b/x.c", "a/x.s"], ["-E", "a/x.c", "b/x.c"]):
            with self.subTest(args=args):
                self.run_kiln(args)

    @staticmethod
    def first_input(command):
        """The first argument that is neither an option nor an option's
        separate argument."""
        with_argument = ("-o", "-dumpbase", "-auxbase", "-auxbase-strip", "-iprefix")
        for previous, arg in zip([None] + command.args, command.args):
            if not arg.startswith("-") and previous not in with_argument:
                return arg
        return None

    def intermediate_names(self, result):
        """(program, its input, its output) of every run but the link."""
        return [(c.program, self.first_input(c), c.output())
                for c in result.commands() if c.program != "ld"]

    def test_save_temps_gives_every_intermediate_file_a_name_of_its_own(self):
        cases = [
            # (arguments, (program, input, output) of each compile run,
            #  the objects given to the linker)
            (["-save-temps", "-o", "app", "main.c", "util.c"],
             [("compc", "main.c", "main.i"), ("compc", "main.i", "main.s"),
              ("as", "main.s", "main.o"), ("compc", "util.c", "util.i"),
              ("compc", "util.i", "util.s"), ("as", "util.s", "util.o")],
             ["main.o", "util.o"]),
            # An input x.s beside x.c.
            (["-save-temps", "-o", "app", "x.c", "x.s"],
             [("compc", "x.c", "x.i"), ("compc", "x.i", "x-2.s"), ("as", "x-2.s", "x.o"),
              ("as", "x.s", "x-2.o")],
             ["x.o", "x-2.o"]),
            # The input is its own preprocessed output's name.
            (["-save-temps", "-x", "c", "-c", "foo.i"],
             [("compc", "foo.i", "foo-2.i"), ("compc", "foo-2.i", "foo.s"),
              ("as", "foo.s", "foo.o")],
             None),
            # Two inputs of one base name.
            (["-save-temps", "-o", "app", "a/x.c", "b/x.c"],
             [("compc", "a/x.c", "x.i"), ("compc", "x.i", "x.s"), ("as", "x.s", "x.o"),
              ("compc", "b/x.c", "x-2.i"), ("compc", "x-2.i", "x-2.s"),
              ("as", "x-2.s", "x-2.o")],
             ["x.o", "x-2.o"]),
            # Several inputs beside the -o name.
            (["-save-temps=obj", "-o", "out/app.elf", "main.c", "util.c"],
             [("compc", "main.c", "out/app.i"), ("compc", "out/app.i", "out/app.s"),
              ("as", "out/app.s", "out/app.o"), ("compc", "util.c", "out/app-2.i"),
              ("compc", "out/app-2.i", "out/app-2.s"), ("as", "out/app-2.s", "out/app-2.o")],
             ["out/app.o", "out/app-2.o"]),
            # The program is named like the object file.
            (["-save-temps", "-o", "x.o", "x.c"],
             [("compc", "x.c", "x.i"), ("compc", "x.i", "x.s"), ("as", "x.s", "x-2.o")],
             ["x-2.o"]),
        ]
        for args, runs, objects in cases:
            with self.subTest(args=args):
                before = self.contents()
                result = self.run_kiln(args)
                self.assertEqual(self.intermediate_names(result), runs)
                if objects is not None:
                    link = result.commands("ld")[0]
                    self.assertEqual([a for a in link.args if a in objects], objects)
                after = self.contents()
                for name in set(args) & set(SOURCES):
                    self.assertEqual(after[name], before[name], name)
                for name in set(after) - set(before):
                    (self.tree.work / name).unlink()


if __name__ == "__main__":
    unittest.main()
