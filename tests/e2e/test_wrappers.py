"""The kit's compilers proper as Kiln drives them: the options that compd
maps to ldc2's spellings and that compc hands to clang take effect in the
program that runs, the dependency file lands where the driver names it, and
-fsyntax-only checks without writing."""

import unittest

from kit_support import KitTestCase, requires_ldc2

# A D program whose output shows which option took effect.
D_PROGRAM = """
import kiln.libc : printf;
import helper : twice;

extern (C) int main(int argc, char** argv)
{
    version (Extra) printf("version Extra\\n");
    debug printf("debug code\\n");
    debug (2) printf("debug level 2\\n");
    assert(argc == 99, "assertion kept");
    printf("%d %.*s\\n", twice(21), cast(int) import("note.txt").length, import("note.txt").ptr);
    return 0;
}
"""

HELPER = "module helper;\nint twice(int n) { return 2 * n; }\n"


@requires_ldc2
class CompdTest(KitTestCase):
    def setUp(self):
        super().setUp()
        self.write("main.d", D_PROGRAM)
        self.write("imports/helper.d", HELPER)
        self.write("strings/note.txt", "from -J")

    def test_mapped_options_take_effect(self):
        search = ["-I", "imports", "-Jstrings"]
        cases = (
            ([], "", 134),
            (["-frelease"], "42 from -J\n", 0),
            (["-frelease", "-fversion=Extra"], "version Extra\n42 from -J\n", 0),
            (["-frelease", "-fdebug"], "debug code\n42 from -J\n", 0),
            (["-frelease", "-fdebug=2"], "debug code\ndebug level 2\n42 from -J\n", 0),
            (["-fno-assert"], "42 from -J\n", 0),
        )
        self.kiln("-c", "-o", "helper.o", "imports/helper.d")
        for options, stdout, status in cases:
            with self.subTest(options=options):
                self.kiln("-mrvl", "-O2", *search, *options, "-o", "main.elf", "main.d",
                          "helper.o")
                result = self.qemu("main.elf")
                self.assertEqual((result.returncode, result.stdout), (status, stdout),
                                 result.describe())

    def test_fsyntax_only_checks_and_writes_nothing(self):
        self.write("bad.d", "int f() { return \"text\"; }\n")
        result = self.kiln("-fsyntax-only", "bad.d", expect=1)
        self.assertIn("bad.d(1): Error: cannot implicitly convert expression `\"text\"`",
                      result.stderr)
        self.assertFalse(list(self.work.glob("bad.*[!d]")))


class CompcTest(KitTestCase):
    def test_macros_and_include_directories_reach_clang(self):
        self.write("include/greeting.h", "#define GREETING \"hello from \" WHO\n")
        self.write("main.c", """
#include <stdio.h>
#include "greeting.h"
int main(void) {
#ifdef UNWANTED
  return 1;
#endif
  puts(GREETING);
  return 0;
}
""")
        self.kiln("-mrvl", "-Iinclude", "-DWHO=\"C\"", "-DUNWANTED", "-UUNWANTED", "-o",
                  "main.elf", "main.c")
        self.assert_runs("main.elf", "hello from C\n")

    def test_MD_writes_the_dependency_file_that_the_driver_names(self):
        self.write("include/greeting.h", "#define GREETING \"hello\"\n")
        self.write("main.c", '#include "greeting.h"\nconst char *g = GREETING;\n')
        self.kiln("-c", "-MD", "-Iinclude", "main.c")
        self.assertEqual((self.work / "main.d").read_text().split(),
                         ["main.o:", "main.c", "include/greeting.h"])
        self.kiln("-c", "-MMD", "-Iinclude", "-o", "out.o", "main.c")
        self.assertEqual((self.work / "out.d").read_text().split(),
                         ["out.o:", "main.c", "include/greeting.h"])

    def test_help_of_the_compilers_proper(self):
        result = self.kiln("--help", "-v")
        self.assertIn("Usage: compc [options] file\nThe kit's C compiler proper", result.stdout)


if __name__ == "__main__":
    unittest.main()
