"""Failures on the road, with the real tools: a D or C source with an error,
a link with an undefined symbol, options that the kit's compilers proper
cannot take, and programs that fail when they run. The driver exits with 1,
links nothing when a compile failed, and leaves no temporary file."""

import os
import stat
import unittest

from kit_support import KitTestCase, requires_ldc2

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
                               ("-msdata=eabi", "ldc2 has no equivalent"),
                               ("-msoft-float", "the kit's runtime has no software floating point"),
                               ("-MM", "use -fmake-deps= for D")):
            with self.subTest(option=option):
                result = self.kiln("-c", option, "main.d", expect=1)
                self.assertIn(f"compd: error: option '{option}' is not supported by the kit's"
                              f" compd ({reason})", result.stderr)
                self.assertFalse((self.work / "main.o").exists())

    def test_compc_hands_other_options_to_clang_which_refuses_what_it_does_not_know(self):
        self.write("good.c", GOOD_C)
        result = self.kiln("-c", "-msdata=eabi", "good.c", expect=1)
        self.assertIn("clang: error: unknown argument: '-msdata=eabi'", result.stderr)
        self.kiln("-c", "-fstack-protector", "-fshort-enums", "good.c")

    def test_the_stages_of_a_separate_link_time_optimizer_are_refused(self):
        self.write("good.c", GOOD_C)
        for option in ("-fwpa", "-fltrans"):
            with self.subTest(option=option):
                result = self.kiln(option, "-c", "good.c", expect=1)
                self.assertIn(f"compc: error: option '{option}' is not supported by the kit's"
                              " compc (link-time optimization runs in the kit's linker plugin)",
                              result.stderr)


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
