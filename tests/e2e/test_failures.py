"""Failures on the road, with the real tools: a D or C source with an error,
a link with an undefined symbol, options that the kit's compilers proper
cannot take, and programs that fail when they run. The driver exits with 1,
links nothing when a compile failed, and leaves no temporary file."""

import os
import stat
import unittest

from kit_support import LDC2, ElfHeader, KitTestCase, requires_ldc2, requires_qemu

GOOD_C = """
#include <stdio.h>
void greet(void) { puts("hello"); }
"""


class CompileErrorTest(KitTestCase):
    def assert_nothing_made(self, *sources):
        made = sorted(p.name for p in self.work.iterdir() if p.name not in sources)
        self.assertEqual(made, [])

    @requires_ldc2
    def test_a_d_source_with_an_error_links_nothing(self):
        self.write("bad.d", "extern (C) int main()\n{\n    return undefined_name;\n}\n")
        self.write("good.c", GOOD_C)
        for mode in ([], ["-pipe"]):
            with self.subTest(mode=mode):
                result = self.kiln(*mode, "-mrvl", "-O2", "-o", "bad.elf", "bad.d", "good.c",
                                   expect=1)
                self.assertIn("bad.d(3): Error: undefined identifier `undefined_name`",
                              result.stderr)
                self.assert_nothing_made("bad.d", "good.c")

    @requires_ldc2
    def test_a_failed_d_compile_keeps_an_output_that_is_not_a_regular_file(self):
        # ldc2 removes its output file when a compile fails, which for -o
        # /dev/null would remove the null device; compd writes such outputs
        # through its standard output. A FIFO stands in for the device here.
        self.write("bad.d", "int f() { return \"text\"; }\n")
        fifo = self.work / "out.s"
        os.mkfifo(fifo)
        self.kiln("-S", "-o", "out.s", "bad.d", expect=1)
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))

    def test_a_failed_compile_to_standard_output_keeps_a_file_named_minus(self):
        # clang and ldc2 remove their output file when a compile fails, "-"
        # too; the compilers proper write to standard output without it.
        self.write("-", "the user's file named -\n")
        self.write("bad.c", "int f(void) { return }\n")
        self.write("missing.c", '#include "missing.h"\n')
        self.write("bad.d", "int f() { return \"text\"; }\n")
        cases = [
            ("-S", "-o", "-", "bad.c"),
            ("-E", "-o", "-", "missing.c"),
            ("-pipe", "-c", "bad.c"),
            ("-x", "c++", "-pipe", "-c", "bad.c"),
        ]
        if LDC2:
            cases += [("-S", "-o", "-", "bad.d"), ("-pipe", "-c", "bad.d"),
                      ("-pipe", "-MMD", "-c", "bad.d")]
        for args in cases:
            with self.subTest(args=args):
                self.kiln("-mrvl", *args, expect=1)
                self.assertEqual((self.work / "-").read_text(), "the user's file named -\n")
        # The output still reaches standard output, and the pipe.
        self.write("a.c", "int a(void) { return 1; }\n")
        self.assertIn("int a(void)", self.kiln("-E", "-o", "-", "a.c").stdout)
        self.assertIn("\tblr", self.kiln("-mrvl", "-S", "-o", "-", "a.c").stdout)
        self.write("good.d", "module good;\nint f() { return 1; }\n")
        for source in ("a.c", "good.d") if LDC2 else ("a.c",):
            with self.subTest(source=source):
                self.kiln("-mrvl", "-pipe", "-MMD", "-c", source, "-o", "out.o")
                self.assert_powerpc(self.work / "out.o", ElfHeader.RELOCATABLE)

    def test_a_c_source_with_an_error_links_nothing(self):
        self.write("bad.c", "int main(void) { return undefined_name; }\n")
        result = self.kiln("-mrvl", "-o", "bad.elf", "bad.c", expect=1)
        self.assertIn("use of undeclared identifier 'undefined_name'", result.stderr)
        self.assert_nothing_made("bad.c")

    def test_an_undefined_symbol_fails_the_link(self):
        self.write("calls.c", "void missing(void);\nint main(void) { missing(); return 0; }\n")
        result = self.kiln("-mrvl", "-o", "calls.elf", "calls.c", expect=1)
        self.assertIn("undefined reference to `missing'", result.stderr)
        self.assert_nothing_made("calls.c")


class RefusedOptionTest(KitTestCase):
    @requires_ldc2
    def test_compd_refuses_what_ldc2_cannot_take(self):
        self.write("main.d", "extern (C) int main() { return 0; }\n")
        # Options of the driver's table, which it hands on to compd.
        for option, reason in (("-fstack-protector", "ldc2 has no equivalent"),
                               ("-mlittle", "the kit and its runtime are big-endian"),
                               ("-msoft-float", "the kit's runtime has no software floating point")):
            with self.subTest(option=option):
                result = self.kiln("-c", option, "main.d", expect=1)
                self.assertIn(f"compd: error: option '{option}' is not supported by the kit's"
                              f" compd ({reason})", result.stderr)
                self.assertFalse((self.work / "main.o").exists())

    def test_compc_hands_other_options_to_clang_which_refuses_what_it_does_not_know(self):
        self.write("good.c", GOOD_C)
        result = self.kiln("-c", "-fipa-pta", "good.c", expect=1)
        self.assertIn("clang: error: unknown argument: '-fipa-pta'", result.stderr)
        self.kiln("-c", "-fstack-protector", "-fshort-enums", "good.c")

    def test_the_stages_of_a_separate_link_time_optimizer_are_refused(self):
        self.write("good.c", GOOD_C)
        for option in ("-fwpa", "-fltrans"):
            with self.subTest(option=option):
                result = self.kiln(option, "-c", "good.c", expect=1)
                self.assertIn(f"compc: error: option '{option}' is not supported by the kit's"
                              " compc (link-time optimization runs in the kit's linker plugin)",
                              result.stderr)


class UserFilesTest(KitTestCase):
    """The real tools would destroy these sources: clang writes its output
    over them, and the failure queue deletes what a failed step wrote."""

    def test_an_output_that_is_an_input_stops_the_run(self):
        sources = {"ok.c": GOOD_C, "bad.c": "int f(void) { return undefined_name; }\n",
                   "main.c": "void greet(void);\nint main(void) { greet(); return 0; }\n",
                   "util.c": "void missing(void);\nvoid greet(void) { missing(); }\n"}
        for name, text in sources.items():
            self.write(name, text)
        cases = [
            (["-c", "ok.c", "-o", "ok.c"], "ok.c"),
            (["-S", "-o", "bad.c", "bad.c"], "bad.c"),
            (["-E", "-o", "./ok.c", "ok.c"], "ok.c"),
            (["-mrvl", "-o", "util.c", "main.c", "util.c"], "util.c"),
        ]
        for args, source in cases:
            with self.subTest(args=args):
                output = args[args.index("-o") + 1]
                result = self.kiln(*args, expect=1)
                self.assertEqual(result.stderr, f"kiln: error: output file '{output}' would"
                                                f" overwrite input file '{source}'\n")
                for name, text in sources.items():
                    self.assertEqual((self.work / name).read_text(), text, name)

    @requires_qemu
    def test_save_temps_with_sources_of_one_base_name_links_the_right_program(self):
        # Before, both sources were compiled to x.i, x.s and x.o, and the
        # link got the second object twice.
        self.write("a/x.c", "int one(void) { return 1; }\n")
        self.write("b/x.c", "int two(void) { return 2; }\n")
        self.write("main.c", "int one(void);\nint two(void);\n"
                             "int main(void) { return 10 * one() + two(); }\n")
        self.kiln("-save-temps", "-mrvl", "-o", "app.elf", "main.c", "a/x.c", "b/x.c")
        made = sorted(p.name for p in self.work.iterdir() if p.is_file())
        self.assertEqual(made, ["app.elf", "main.c", "main.i", "main.o", "main.s", "x-2.i",
                                "x-2.o", "x-2.s", "x.i", "x.o", "x.s"])
        self.assertIn("one", (self.work / "x.i").read_text())
        self.assertIn("two", (self.work / "x-2.i").read_text())
        self.assertEqual(self.qemu("app.elf").returncode, 12)


class RunTimeFailureTest(KitTestCase):
    @requires_ldc2
    def test_a_failed_d_assert_aborts_with_its_message(self):
        self.write("main.d", """
extern (C) int main(int argc, char** argv)
{
    assert(argc == 2, "give one argument");
    return 0;
}
""")
        self.kiln("-mrvl", "-o", "main.elf", "main.d")
        result = self.qemu("main.elf")
        self.assertEqual(result.returncode, 134, result.describe())
        self.assertEqual(result.stderr, "main.d:4: assertion failed: give one argument\nabort\n")
        self.assertEqual(self.qemu("main.elf", "one").returncode, 0)

    def test_a_failed_c_assert_aborts_with_its_message(self):
        self.write("main.c", """
#include <assert.h>
int main(int argc, char **argv) {
  assert(argc == 2);
  return 0;
}
""")
        self.kiln("-mpux", "-o", "main.elf", "main.c")
        result = self.qemu("main.elf")
        self.assertEqual(result.returncode, 134, result.describe())
        self.assertEqual(result.stderr,
                         "main.c:4: main: assertion 'argc == 2' failed\nabort\n")


if __name__ == "__main__":
    unittest.main()
