"""The driver's ways of compiling, with the real tools of the kit: -c with
several inputs of different languages, -c -o, -S, -E, -fsyntax-only,
-pipe, -save-temps, -v, -g, and C++ through compcxx. Whatever the way, the
pieces link into a program that runs under qemu-ppc, and no temporary file
stays in TMPDIR."""

import unittest
from pathlib import Path

from kit_support import (EXAMPLE_SOURCES, EXAMPLE_STATUS, WII_OUTPUT, ElfHeader, KitTestCase,
                         requires_ldc2)

ASSEMBLER_WITH_CPP = """
#define ANSWER 42
	.section .text.answer,"ax",@progbits
	.globl answer
answer:
	li 3, ANSWER
	blr
	.section .note.GNU-stack,"",@progbits
"""

ASSEMBLER = """
	.section .text.twice,"ax",@progbits
	.globl twice
twice:
	add 3, 3, 3
	blr
	.section .note.GNU-stack,"",@progbits
"""

USES_ASSEMBLY = """
#include <stdio.h>
int answer(void);
int twice(int);
int main(void) {
  printf("%d %d\\n", answer(), twice(21));
  return 0;
}
"""


@requires_ldc2
class CompileModesTest(KitTestCase):
    def test_c_compiles_every_input_to_an_object_that_links_later(self):
        self.copy_example()
        self.write("answer.S", ASSEMBLER_WITH_CPP)
        self.write("twice.s", ASSEMBLER)
        self.kiln("-mrvl", "-O2", "-c", *EXAMPLE_SOURCES, "answer.S", "twice.s")
        for name in ("main.o", "sieve.o", "board.o", "answer.o", "twice.o"):
            self.assert_powerpc(self.work / name, ElfHeader.RELOCATABLE)
        self.kiln("-mrvl", "-o", "hello.elf", "main.o", "sieve.o", "board.o")
        self.assert_runs("hello.elf", WII_OUTPUT, EXAMPLE_STATUS)
        self.write("uses.c", USES_ASSEMBLY)
        self.kiln("-mrvl", "-o", "uses.elf", "uses.c", "answer.o", "twice.o")
        self.assert_runs("uses.elf", "42 42\n")

    def test_c_with_o_names_the_object_and_combines_d_inputs(self):
        self.copy_example()
        (self.work / "out").mkdir()
        self.kiln("-mrvl", "-O2", "-c", "-o", "out/c-side.o", "board.c")
        # With -o, the D inputs go to one run of compd and make one object.
        self.kiln("-mrvl", "-O2", "-c", "-o", "out/d-side.o", "main.d", "sieve.d")
        self.assertEqual(sorted(p.name for p in (self.work / "out").iterdir()),
                         ["c-side.o", "d-side.o"])
        self.kiln("-mrvl", "-o", "hello.elf", "out/d-side.o", "out/c-side.o")
        self.assert_runs("hello.elf", WII_OUTPUT, EXAMPLE_STATUS)

    def test_S_writes_assembly_that_kiln_assembles_and_links(self):
        self.copy_example()
        self.kiln("-mrvl", "-O2", "-S", *EXAMPLE_SOURCES)
        board = (self.work / "board.s").read_text()
        self.assertIn("board_name:", board)
        self.assertIn("main:", (self.work / "main.s").read_text())
        self.assertFalse(list(self.work.glob("*.o")))
        self.kiln("-mrvl", "-o", "hello.elf", "main.s", "sieve.s", "board.s")
        self.assert_runs("hello.elf", WII_OUTPUT, EXAMPLE_STATUS)

    def test_E_preprocesses_with_the_board_macros_and_fsyntax_only_writes_nothing(self):
        self.write("macro.c", "int value = HW_RVL + EXTRA;\n#include <stdio.h>\n")
        result = self.kiln("-mrvl", "-E", "-DEXTRA=41", "macro.c")
        self.assertIn("int value = 1 + 41;", result.stdout)
        self.assertIn("int printf(const char *format", result.stdout)
        self.copy_example()
        result = self.kiln("-mrvl", "-fsyntax-only", *EXAMPLE_SOURCES)
        self.assertEqual((result.stdout, result.stderr), ("", ""))
        self.assertEqual(sorted(p.name for p in self.work.iterdir()),
                         sorted(("macro.c", *EXAMPLE_SOURCES)))

    def test_pipe_hands_the_assembly_on_through_pipes(self):
        self.copy_example()
        trace = self.base / "trace"
        self.kiln("-pipe", "-mrvl", "-O2", "-o", "hello.elf", *EXAMPLE_SOURCES,
                  env={"KILN_KIT_TRACE": str(trace)})
        commands = trace.read_text().splitlines()
        self.assertEqual(len(commands), 3, commands)
        for command in commands:
            self.assertTrue(command.endswith(("-of=- main.d ", "-of=- sieve.d ",
                                              "-S -o - -x c board.c ")), command)
        self.assert_runs("hello.elf", WII_OUTPUT, EXAMPLE_STATUS)

    def test_save_temps_keeps_every_intermediate_file_in_the_working_directory(self):
        self.copy_example()
        self.kiln("-save-temps", "-mrvl", "-O2", "-o", "hello.elf", *EXAMPLE_SOURCES)
        made = sorted(p.name for p in self.work.iterdir() if p.name not in EXAMPLE_SOURCES)
        self.assertEqual(made, ["board.i", "board.o", "board.s", "hello.elf", "main.o",
                                "main.s", "sieve.o", "sieve.s"])
        preprocessed = (self.work / "board.i").read_text()
        self.assertIn('return "Wii-class (HW_RVL)";', preprocessed)
        self.assertNotIn("#include", preprocessed)
        self.assert_powerpc(self.work / "main.o", ElfHeader.RELOCATABLE)
        self.assert_runs("hello.elf", WII_OUTPUT, EXAMPLE_STATUS)

    def test_v_shows_the_versions_and_every_command(self):
        self.copy_example()
        result = self.kiln("-v", "-mrvl", "-O2", "-o", "hello.elf", *EXAMPLE_SOURCES)
        self.assertIn("kiln version 4.8.2", result.stderr)
        self.assertIn("compd (Kiln demo kit) for powerpc-eabi, running LDC", result.stderr)
        self.assertIn("compc (Kiln demo kit) for powerpc-eabi, running", result.stderr)
        # The echoed commands: lines that start with a blank and a program.
        echoed = [Path(line.split()[0]).name for line in result.stderr.splitlines()
                  if line.startswith(" /") and Path(line.split()[0]).is_file()]
        self.assertEqual(echoed, ["compd", "as", "compd", "as", "compc", "as", "ld"])
        self.assert_runs("hello.elf", WII_OUTPUT, EXAMPLE_STATUS)

    def test_g_gives_the_objects_debugging_information(self):
        self.copy_example()
        self.kiln("-g", "-mrvl", "-c", *EXAMPLE_SOURCES)
        for name in ("main.o", "sieve.o", "board.o"):
            self.assertIn(b".debug_info", (self.work / name).read_bytes(), name)
        self.kiln("-mrvl", "-c", "-g0", "board.c")
        self.assertNotIn(b".debug_info", (self.work / "board.o").read_bytes())


class CxxTest(KitTestCase):
    def test_freestanding_cxx_runs_constructors_and_destructors(self):
        self.write("objects.cpp", """
#include <stdio.h>
struct Greeter {
  const char *name;
  explicit Greeter(const char *n) : name(n) { printf("hello %s\\n", name); }
  ~Greeter() { printf("goodbye %s\\n", name); }
};
static Greeter first("first"), second("second");
int main() {
  static Greeter local("local");
  printf("main\\n");
  return 5;
}
""")
        self.kiln("-mrvl", "-O2", "-o", "objects.elf", "objects.cpp")
        self.assert_runs("objects.elf", "hello first\nhello second\nhello local\nmain\n"
                         "goodbye local\ngoodbye second\ngoodbye first\n", 5)


if __name__ == "__main__":
    unittest.main()
