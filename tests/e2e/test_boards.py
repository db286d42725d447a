"""Every board of the kit, end to end: the example (two D sources and a C
source) compiled and linked in one run of kiln for each console board option
and for none, then run under qemu-ppc. Each board's linker script puts the
program where that board's memory map says; the board's C macros and D
versions reach the sources. -mgcn links no start files by design: the kit's
linker script refuses such a program unless the command line brings them."""

import unittest

from kit_support import (EXAMPLE_SOURCES, EXAMPLE_STATUS, ElfHeader, KitTestCase,
                         example_output, requires_ldc2)

WII = "Wii-class"
GAMECUBE = "GameCube-class"
GENERIC = "generic EABI"

# Board option, where the program starts (None: the linker's own layout for
# the generic EABI board), and the board names of the example's C and D side.
BOARDS = (
    ("-mrvl", 0x80004000, f"{WII} (HW_RVL)", WII),
    ("-mpux", 0x80003100, f"{GAMECUBE} (HW_DOL)", GAMECUBE),
    ("-mvgc", 0x80003100, f"{GAMECUBE} (HW_DOL)", GAMECUBE),
    ("-mgcbios", 0x81300000, f"{GAMECUBE} (HW_DOL)", GAMECUBE),
    (None, None, GENERIC, GENERIC),
)


@requires_ldc2
class BoardTest(KitTestCase):
    def test_the_example_runs_on_every_board(self):
        self.copy_example()
        for option, start, board_c, board_d in BOARDS:
            with self.subTest(board=option or "none"):
                board = [option] if option else []
                result = self.kiln(*board, "-O2", "-o", "hello.elf", *EXAMPLE_SOURCES)
                self.assertEqual(result.stderr, "", result.describe())
                header = self.assert_powerpc(self.work / "hello.elf", ElfHeader.EXECUTABLE)
                if start is None:
                    self.assertLess(header.entry, 0x80000000)
                else:
                    self.assertEqual(header.entry, start)
                self.assert_runs("hello.elf", example_output(board_c, board_d), EXAMPLE_STATUS)

    def test_gcn_without_start_files_is_refused_by_the_linker_script(self):
        self.copy_example()
        result = self.kiln("-mgcn", "-O2", "-o", "hello.elf", *EXAMPLE_SOURCES, expect=1)
        self.assertIn("the program has no start code (_start): with -mgcn or -nostartfiles"
                      " no start files are linked", result.stderr)
        self.assertFalse((self.work / "hello.elf").exists())

    def test_gcn_with_start_files_on_the_command_line_runs(self):
        # -mgcn defines only __gamecube__ for C and the version gamecube for D,
        # which the example does not look at.
        self.copy_example()
        start_files = [self.start_file(name) for name in ("ecrti.o", "crtbegin.o", "crtmain.o")]
        self.kiln("-mgcn", "-O2", "-o", "hello.elf", *start_files, *EXAMPLE_SOURCES)
        header = self.assert_powerpc(self.work / "hello.elf", ElfHeader.EXECUTABLE)
        self.assertEqual(header.entry, 0x80003100)
        self.assert_runs("hello.elf", example_output(GENERIC, GENERIC), EXAMPLE_STATUS)

    def test_board_macros_and_versions_reach_the_sources(self):
        c_source = self.write("which.c", """
#include <stdio.h>
int which_c(void) {
#if defined(__wii__) && defined(HW_RVL) && !defined(HW_DOL)
  return 1;
#elif defined(__gamecube__) && defined(HW_DOL) && !defined(HW_RVL)
  return 2;
#elif defined(__gamecube__) && !defined(HW_DOL)
  return 3;
#else
  return 0;
#endif
}
""")
        d_source = self.write("main.d", """
import kiln.libc : printf;
extern (C) int which_c();
extern (C) int main() {
    int d;
    version (wii) { version (HW_RVL) d = 1; }
    else version (HW_DOL) { version (gamecube) d = 2; }
    else version (gamecube) d = 3;
    printf("%d %d\\n", which_c(), d);
    return 0;
}
""")
        start_files = [self.start_file(name) for name in ("ecrti.o", "crtbegin.o", "crtmain.o")]
        for option, expected in (("-mrvl", 1), ("-mpux", 2), ("-mvgc", 2), ("-mgcbios", 2),
                                 ("-mgcn", 3), (None, 0)):
            with self.subTest(board=option or "none"):
                extra = start_files if option == "-mgcn" else []
                board = [option] if option else []
                self.kiln(*board, "-o", "which.elf", *extra, d_source, c_source)
                self.assert_runs("which.elf", f"{expected} {expected}\n")


if __name__ == "__main__":
    unittest.main()
