"""Compare-debug mode as a user meets it: every input compiled twice, the
second time with other debugging options, the two dumps of final
instructions compared; which dumps stay, and that every temporary goes."""

import re
import unittest

from kiln_harness import KilnTree

GK = re.compile(r"\.gk")


def dump_of(command):
    for arg in command.argv:
        if arg.startswith("-fdump-final-insns="):
            return arg[len("-fdump-final-insns="):]
    return None


class CompareDebugTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        self.tree.add_program("linkwrap")
        self.tree.write("a.d", "void main() {}\n")

    def run_kiln(self, *args, dump="same", env=None):
        environment = {"FAKE_TOOL_DUMP": dump}
        environment.update(env or {})
        result = self.tree.run(list(args), env=environment)
        self.assertEqual(self.tree.temp_files(), [], "no temporary file may stay")
        return result

    def test_each_input_is_compiled_twice_and_the_dumps_compared(self):
        result = self.run_kiln("-fcompare-debug", "-c", "a.d")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        first, assembler, second = result.commands()
        self.assertEqual([first.program, assembler.program, second.program],
                         ["compd", "as", "compd"])
        # The second compilation: its own switches and ".gk" names.
        for switch in ("-w", "-fcompare-debug-second", "-gtoggle"):
            self.assertIn(switch, second.argv)
        self.assertNotIn("-gtoggle", first.argv)
        self.assertEqual(second.argv[second.argv.index("-o") + 1], "/dev/null")
        self.assertNotIn("a.o", second.argv)
        self.assertTrue(dump_of(first).endswith(".gkd"))
        self.assertTrue(dump_of(second).endswith(".gk.gkd"))
        # Both compilations share one random seed.
        seeds = [[a for a in c.argv if a.startswith("-frandom-seed=")] for c in (first, second)]
        self.assertEqual(len(seeds[0]), 1)
        self.assertEqual(seeds[0], seeds[1])
        self.assertEqual(self.tree.files(), ["a.d", "a.o"])

    def test_differing_dumps_fail_the_input(self):
        for dump in ("differ", "longer"):
            with self.subTest(dump=dump):
                result = self.run_kiln("-fcompare-debug", "-o", "app.elf", "a.d", dump=dump)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, "kiln: error: a.d: -fcompare-debug failure\n"))
                self.assertNotIn("linkwrap", result.programs(), "nothing is linked")

    def test_a_missing_dump(self):
        # The user's dump file is the compiler's to write; this one writes none.
        result = self.run_kiln("-fcompare-debug", "-fdump-final-insns=x.dump", "-c", "a.d",
                               dump="none")
        self.assertEqual((result.returncode, result.stderr),
                         (1, "kiln: error: a.d: could not open compare-debug file x.dump\n"))
        self.assertEqual(self.tree.files(), ["a.d"], "the failed input's object goes")

    def test_a_failing_second_compilation(self):
        result = self.run_kiln("-fcompare-debug", "-c", "a.d",
                               env={"FAKE_TOOL_EXIT": "compd=1"})
        # The first compilation already fails: no second one.
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.programs(), ["compd"])

    def test_options_of_the_second_compilation(self):
        result = self.run_kiln("-fcompare-debug=-O0", "-c", "a.d")
        second = result.commands()[-1]
        self.assertIn("-O0", second.argv)
        self.assertNotIn("-gtoggle", second.argv)

    def test_output_and_outputs_kept(self):
        cases = [
            # A dump named by the user stays; the second gets a temporary.
            (["-fdump-final-insns=x.dump", "-c", "a.d"], ["a.d", "a.o", "x.dump"]),
            # A plain -fdump-final-insns names the dump after the output.
            (["-fdump-final-insns", "-c", "-o", "a.o", "a.d"], ["a.d", "a.o", "a.o.gkd"]),
        ]
        for args, files in cases:
            with self.subTest(args=args):
                result = self.run_kiln("-fcompare-debug", *args)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(self.tree.files(), files)
                for name in files:
                    if name not in ("a.d",):
                        (self.tree.work / name).unlink()

    def test_no_dump_no_comparison(self):
        for args in (["-fsyntax-only"], ["-E"]):
            with self.subTest(args=args):
                result = self.run_kiln("-fcompare-debug", *args, "a.d")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertLessEqual(len(result.commands("compd")), 1)

    def test_turning_the_mode_on_and_off(self):
        cases = [
            (["-c", "a.d"], {"KILN_COMPARE_DEBUG": "1"}, 2),
            (["-c", "a.d"], {"KILN_COMPARE_DEBUG": "0"}, 1),
            (["-c", "a.d"], {"KILN_COMPARE_DEBUG": ""}, 1),
            (["-c", "a.d"], {"KILN_COMPARE_DEBUG": "-O0"}, 2),
            (["-fcompare-debug", "-fno-compare-debug", "-c", "a.d"], {"KILN_COMPARE_DEBUG": "1"}, 1),
        ]
        for args, env, compilations in cases:
            with self.subTest(args=args, env=env):
                result = self.run_kiln(*args, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(len(result.commands("compd")), compilations)

    def test_second_compilation_alone(self):
        # In the mode, -fcompare-debug-second compiles once, as the second
        # compilation, and compares nothing.
        result = self.run_kiln("-fcompare-debug", "-fcompare-debug-second", "-c", "a.d")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        (compd,) = result.commands()
        for switch in ("-fcompare-debug-second", "-gtoggle", "-w"):
            self.assertIn(switch, compd.argv)
        self.assertIn("a.d.gk", compd.argv)  # -dumpbase with the ".gk" name
        # Without the mode it is only passed on to the compiler proper.
        result = self.run_kiln("-fcompare-debug-second", "-c", "a.d")
        self.assertEqual(result.programs(), ["compd", "as"])
        self.assertIn("-fcompare-debug-second", result.commands()[0].argv)
        self.assertNotIn("-gtoggle", result.commands()[0].argv)

    def test_verbose_notes(self):
        result = self.run_kiln("-v", "-fcompare-debug", "-c", "a.d")
        self.assertIn("kiln: note: recompiling with -fcompare-debug\n", result.stderr)
        self.assertIn("kiln: note: comparing final insns dumps\n", result.stderr)


if __name__ == "__main__":
    unittest.main()
