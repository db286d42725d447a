"""Everyday homebrew work with the kit: the command line that console
homebrew Makefiles use (-DGEKKO -mrvl -mcpu=750 -meabi -mhard-float) for C,
C++ and D, links that write nothing on standard error, the C++ runtime
minimum and the heap, the whole binutils set through -print-prog-name=,
help through the compilers proper, D release-build options, repeated
options and a D source on standard input; every program runs under
qemu-ppc."""

import os
import subprocess
import unittest

from kit_support import LDC2, ElfHeader, KitTestCase, requires_ldc2

HOMEBREW = ["-DGEKKO", "-mrvl", "-mcpu=750", "-meabi", "-mhard-float"]

C_PROGRAM = """
#include <stdio.h>
int main(void) {
#if defined(GEKKO) && defined(HW_RVL)
  puts("C on the Wii-class board");
#endif
  return 0;
}
"""

D_PROGRAM = """
import kiln.libc : printf;
extern (C) int main() {
    version (HW_RVL) printf("D on the Wii-class board\\n");
    return 0;
}
"""

# A virtual class with a pure virtual base, a local static with a
# constructor, global constructors and destructors, and operator new and
# delete in their forms, placement new included.
CXX_PROGRAM = """
#include <new>
#include <stdio.h>

struct Shape {
  virtual ~Shape() { puts("~Shape"); }
  virtual int area() const = 0;
};
struct Square : Shape {
  int side;
  explicit Square(int s) : side(s) {}
  ~Square() override { puts("~Square"); }
  int area() const override { return side * side; }
};
struct Noisy {
  const char *name;
  explicit Noisy(const char *n) : name(n) { printf("made %s\\n", name); }
  ~Noisy() { printf("unmade %s\\n", name); }
};
Noisy global("global");

int counter() {
  static Noisy local("local");
  static int calls;
  return ++calls;
}
struct alignas(64) Wide { char bytes[64]; };

int main() {
#ifdef GEKKO
  Shape *shape = new Square(7);
  printf("area %d\\n", shape->area());
  delete shape;
  int *numbers = new int[100];
  long sum = 0;
  for (int i = 0; i < 100; ++i) numbers[i] = i;
  for (int i = 0; i < 100; ++i) sum += numbers[i];
  delete[] numbers;
  Wide *wide = new Wide;
  printf("sum %ld, aligned %d\\n", sum, (int)((unsigned long)wide % 64 == 0));
  delete wide;
  void *huge = operator new(64u << 20, std::nothrow);
  printf("nothrow %s\\n", huge ? "memory" : "null");
  alignas(Square) unsigned char place[sizeof(Square)];
  Square *placed = new (place) Square(3);
  printf("placed %d\\n", placed->area());
  placed->~Square();
  counter();
  counter();
  printf("calls %d\\n", counter());
#endif
  return 0;
}
"""

CXX_OUTPUT = """made global
area 49
~Square
~Shape
sum 4950, aligned 1
nothrow null
placed 9
~Square
~Shape
made local
calls 3
unmade local
unmade global
"""

PURE_VIRTUAL_CALL = """
struct Base {
  Base() { call(); }
  void call() { f(); }
  virtual void f() = 0;
};
struct Derived : Base {
  void f() override {}
};
int main() {
  Derived d;
  return 0;
}
"""

RECURSIVE_STATIC = """
int make(int depth);
int get(int depth) {
  static int value = make(depth);
  return value;
}
int make(int depth) { return depth ? get(depth - 1) : 7; }
int main() { return get(1); }
"""

# The heap: blocks that are freed merge again, so that memory as large as
# everything handed out before is there once it is all freed; realloc keeps
# the contents, calloc clears, and a request beyond the heap fails.
HEAP_PROGRAM = """
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
int main(void) {
  enum { COUNT = 64, SIZE = 12000 };
  char *blocks[COUNT];
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < COUNT; ++i) {
      blocks[i] = malloc(SIZE);
      if (!blocks[i] || (unsigned long)blocks[i] % 16)
        return 10 + round;
      memset(blocks[i], i, SIZE);
    }
    for (int i = 0; i < COUNT; i += 2)
      free(blocks[i]);
    for (int i = 1; i < COUNT; i += 2) {
      if (blocks[i][SIZE - 1] != i)
        return 20;
      free(blocks[i]);
    }
  }
  char *all = malloc(COUNT * SIZE);
  if (!all)
    return 30;
  free(all);
  char *text = malloc(6);
  strcpy(text, "board");
  text = realloc(text, 4000);
  int *zeros = calloc(1000, sizeof *zeros);
  for (int i = 0; i < 1000; ++i)
    if (zeros[i])
      return 40;
  /* Through a volatile pointer, so that the request is not optimized away. */
  static char *volatile huge;
  huge = malloc(64u << 20);
  printf("%s %s\\n", text, huge ? "huge" : "no huge block");
  free(zeros);
  free(text);
  return 0;
}
"""

BINUTILS = ("as", "ld", "objcopy", "objdump", "nm", "size", "strip", "readelf", "ar",
            "ranlib", "addr2line", "strings")


class HomebrewLineTest(KitTestCase):
    def assert_links_quietly(self, *args):
        result = self.kiln(*args)
        self.assertEqual(result.stderr, "", result.describe())

    def test_c_with_the_homebrew_line(self):
        self.write("main.c", C_PROGRAM)
        self.assert_links_quietly(*HOMEBREW, "-O2", "-o", "main.elf", "main.c")
        self.assert_runs("main.elf", "C on the Wii-class board\n")

    @requires_ldc2
    def test_long_double_is_d_real_and_its_arithmetic_links(self):
        self.write("wide.c", """
#include <stdio.h>
volatile long double a = 3, b = 4;
long double scaled(long double x);
int main(void) {
  printf("%d %d\\n", (int)scaled(a * b + a / b), (int)sizeof(long double));
  return 0;
}
""")
        self.write("scale.d", "extern (C) real scaled(real x) { return 2 * x; }\n")
        self.assert_links_quietly(*HOMEBREW, "-o", "wide.elf", "wide.c", "scale.d")
        self.assert_runs("wide.elf", "25 8\n")

    @requires_ldc2
    def test_structs_returned_between_c_and_d_with_aix_struct_return(self):
        # ldc2 returns every struct in memory; -maix-struct-return makes
        # clang do the same, and compd accepts it.
        self.write("pair.c", """
#include <stdio.h>
struct pair { int first, second; };
struct pair make_pair(int first, int second);
struct pair swapped(struct pair p) { return (struct pair){p.second, p.first}; }
int main(void) {
  struct pair p = make_pair(1, 2);
  printf("%d %d\\n", p.first, p.second);
  return 0;
}
""")
        self.write("pair.d", """
struct Pair { int first, second; }
extern (C) Pair swapped(Pair p);
extern (C) Pair make_pair(int first, int second) { return swapped(Pair(second, first)); }
""")
        self.assert_links_quietly(*HOMEBREW, "-maix-struct-return", "-O2", "-o", "pair.elf",
                                  "pair.c", "pair.d")
        self.assert_runs("pair.elf", "1 2\n")

    def test_cxx_with_the_homebrew_line(self):
        self.write("main.cc", CXX_PROGRAM)
        # Guards of local statics are called with thread-safe statics only.
        for extra in ([], ["-fthreadsafe-statics"]):
            with self.subTest(extra=extra):
                self.assert_links_quietly(*HOMEBREW, "-O2", *extra, "-o", "main.elf", "main.cc")
                self.assert_runs("main.elf", CXX_OUTPUT)

    @requires_ldc2
    def test_d_with_the_homebrew_line(self):
        self.write("main.d", D_PROGRAM)
        self.assert_links_quietly(*HOMEBREW, "-O2", "-o", "main.elf", "main.d")
        self.assert_runs("main.elf", "D on the Wii-class board\n")

    def write_three_languages(self):
        self.write("main.d", """
import kiln.libc : printf;
extern (C) int from_c();
extern (C) int from_cxx();
extern (C) int main() {
    printf("%d %d\\n", from_c(), from_cxx());
    return 0;
}
""")
        self.write("c.c", "int from_c(void) { return 1; }\n")
        self.write("cxx.cc", 'struct V { virtual int n() { return 2; } };\n'
                   'extern "C" int from_cxx() {\n'
                   '  V *v = new V;\n  int n = v->n();\n  delete v;\n  return n;\n}\n')
        return ("main.d", "c.c", "cxx.cc")

    @requires_ldc2
    def test_the_three_languages_in_one_program(self):
        sources = self.write_three_languages()
        self.assert_links_quietly(*HOMEBREW, "-O2", "-o", "all.elf", *sources)
        self.assert_runs("all.elf", "1 2\n")

    @requires_ldc2
    def test_links_on_every_board_write_nothing_on_standard_error(self):
        # Start files and runtime objects mark the stack as not executable.
        sources = self.write_three_languages()
        start_files = [self.start_file(name) for name in ("ecrti.o", "crtbegin.o", "crtmain.o")]
        for board in ("-mrvl", "-mpux", "-mvgc", "-mgcbios", "-mgcn", None):
            with self.subTest(board=board or "none"):
                extra = start_files if board == "-mgcn" else []
                self.assert_links_quietly(*([board] if board else []), "-o", "all.elf", *extra,
                                          *sources)
                self.assert_runs("all.elf", "1 2\n")


class CxxRuntimeTest(KitTestCase):
    def test_a_pure_virtual_call_ends_the_program(self):
        self.write("pure.cc", PURE_VIRTUAL_CALL)
        self.kiln("-mrvl", "-o", "pure.elf", "pure.cc")
        result = self.qemu("pure.elf")
        self.assertEqual((result.returncode, result.stderr),
                         (134, "kiln: pure virtual function called\nabort\n"), result.describe())

    def test_a_local_static_made_recursively_ends_the_program(self):
        self.write("again.cc", RECURSIVE_STATIC)
        self.kiln("-mrvl", "-fthreadsafe-statics", "-o", "again.elf", "again.cc")
        result = self.qemu("again.elf")
        self.assertEqual((result.returncode, result.stderr),
                         (134, "kiln: a local static is initialized recursively\nabort\n"),
                         result.describe())

    def test_the_heap(self):
        self.write("heap.c", HEAP_PROGRAM)
        for board in ("-mrvl", None):
            with self.subTest(board=board or "none"):
                self.kiln(*([board] if board else []), "-O2", "-o", "heap.elf", "heap.c")
                self.assert_runs("heap.elf", "board no huge block\n")


class ToolchainQueriesTest(KitTestCase):
    def test_every_binutils_program_is_found_by_its_usual_name(self):
        for tool in BINUTILS:
            with self.subTest(tool=tool):
                path = self.kiln(f"-print-prog-name={tool}").stdout.strip()
                self.assertEqual(os.path.realpath(path),
                                 os.path.realpath(self.kit / "powerpc-eabi" / "bin" / tool))
                version = self.run_program([path, "--version"])
                self.assertEqual(version.returncode, 0, version.describe())

    def test_the_board_strip_and_size_work_on_a_program(self):
        self.write("main.c", C_PROGRAM)
        self.kiln(*HOMEBREW, "-g", "-o", "main.elf", "main.c")
        strip = self.kiln("-print-prog-name=strip").stdout.strip()
        size = self.kiln("-print-prog-name=size").stdout.strip()
        before = (self.work / "main.elf").stat().st_size
        self.assertEqual(self.run_program([strip, "main.elf"]).returncode, 0)
        self.assertLess((self.work / "main.elf").stat().st_size, before)
        sizes = self.run_program([size, "main.elf"])
        self.assertIn("text", sizes.stdout, sizes.describe())
        self.assert_runs("main.elf", "C on the Wii-class board\n")

    def test_help_through_the_compilers_proper(self):
        cases = (
            (["--help=target"], "Target options of the kit's compc for powerpc-eabi"),
            (["--target-help"], "Target options of the kit's compc for powerpc-eabi"),
            (["--help=common"], "The options of clang, which compc hands on as they stand"),
            (["--help=warnings"], "Warning options (clang's, handed to clang as they stand)"),
            (["--help=optimizers"], "Optimization options (clang's"),
            (["-v", "--help"], "Usage: compc [options] file\nThe kit's C compiler proper"),
        )
        for args, expected in cases:
            with self.subTest(args=args):
                result = self.kiln(*args, "-mrvl")
                self.assertIn(expected, result.stdout, result.describe())
                self.assertNotIn("error", result.stderr, result.describe())

    @requires_ldc2
    def test_help_of_compd_for_each_class(self):
        compd = self.kiln("-print-prog-name=compd").stdout.strip()
        for option, expected in (("--help=target", "Target options of the kit's compd"),
                                 ("--target-help", "-msvr4-struct-return"),
                                 ("--help=warnings", "-Werror=deprecated"),
                                 ("--help=optimizers", "-enable-inlining=true"),
                                 ("--help=d", "-fbounds-check=on|safe|off"),
                                 ("--help", "Usage: compd [options] file.d...")):
            with self.subTest(option=option):
                result = self.assert_succeeds([compd, option, "-o", "help.s"])
                self.assertIn(expected, result.stdout)
                self.assertEqual((self.work / "help.s").read_text(), "")
        result = self.run_program([compd, "--help=nonsense"])
        self.assertEqual((result.returncode, result.stderr),
                         (1, "compd: error: unrecognized argument to --help= option:"
                             " 'nonsense'\n"))

    @unittest.skipUnless(os.path.exists("/dev/full"), "the system has no /dev/full")
    def test_an_answer_that_cannot_be_written_fails_the_run(self):
        # What the compilers proper write on standard output (their help, a
        # D rule under -M) is lost on a full device: the run says so.
        self.write("main.d", "module main;\nint f() { return 1; }\n")
        cases = [["--help=target"], ["--help=common"], ["--help=warnings"], ["--target-help"]]
        if LDC2:
            cases += [["-M", "main.d"], ["-MM", "main.d"]]
        for args in cases:
            with self.subTest(args=args), open("/dev/full", "w") as full:
                result = subprocess.run([self.kiln_path, "-mrvl", *args], cwd=self.work,
                                        env=self.environment(None), stdout=full,
                                        stderr=subprocess.PIPE, errors="replace", timeout=60)
                self.assertNotEqual(result.returncode, 0, result.stderr)


@requires_ldc2
class DBuildTest(KitTestCase):
    def test_release_build_options(self):
        # bounds checks and inlining as build tools send them for releases.
        self.write("main.d", """
import kiln.libc : printf;
int at(int[] values, size_t index) { return values[index]; }
extern (C) int main(int argc, char** argv) {
    int[3] values = [1, 2, 3];
    printf("%d\\n", at(values[], argc + 2) == 0 ? 0 : 1);
    return 0;
}
""")
        cases = (
            (["-O2", "-finline-functions"], 134),
            (["-O2", "-frelease", "-finline-functions", "-fno-bounds-check"], 0),
            (["-O2", "-fno-inline", "-fbounds-check=off"], 0),
            (["-O0", "-fno-release", "-fbounds-check=on"], 134),
        )
        for options, status in cases:
            with self.subTest(options=options):
                self.kiln("-mrvl", *options, "-o", "main.elf", "main.d")
                self.assertEqual(self.qemu("main.elf").returncode, status)

    def test_repeated_options_count_once(self):
        # Board flags from two places, -ffunction-sections beside a board,
        # -mcpu= twice: ldc2 takes each of these only once.
        self.write("main.d", D_PROGRAM)
        self.kiln("-mrvl", "-mcpu=750", "-ffunction-sections", "-fPIC", "-fno-PIC",
                  "-mfused-madd", "-mno-fused-madd", "-mrvl", "-mcpu=750", "-o", "main.elf",
                  "main.d")
        self.assert_runs("main.elf", "D on the Wii-class board\n")

    def test_a_source_on_standard_input(self):
        source = self.write("source.d", D_PROGRAM)
        for board in ("-mrvl", None):
            with self.subTest(board=board or "none"):
                result = self.run_program(["/bin/sh", "-c", f'exec "$0" "$@" < {source}',
                                           self.kiln_path, *([board] if board else []),
                                           "-x", "d", "-", "-o", "stdin.elf"])
                self.assertEqual((result.returncode, result.stderr), (0, ""), result.describe())
                expected = "D on the Wii-class board\n" if board else ""
                self.assert_runs("stdin.elf", expected)
        self.assertEqual(os.listdir(self.tmpdir), [])

    def test_a_d_source_of_another_suffix_is_refused_clearly(self):
        # ldc2 tells the language by the suffix (.c is C to it): under -x d
        # compd takes .d and .di files and standard input only.
        for name in ("module.txt", "module.c", "module"):
            with self.subTest(name=name):
                self.write(name, D_PROGRAM)
                result = self.kiln("-mrvl", "-x", "d", "-c", name, "-o", "out.o", expect=1)
                self.assertEqual(result.stderr,
                                 f"compd: error: '{name}' cannot be compiled as D: ldc2 takes"
                                 " D sources by their suffix, .d or .di (or - for standard"
                                 " input)\n")
        # Combined inputs reach compd through a response file of Kiln's.
        self.write("util.d", "module util;\nint f() { return 1; }\n")
        self.write("other.d", "module other;\nint g() { return 2; }\n")
        self.write("inputs.rsp", "util.d other.d\n")
        self.kiln("-mrvl", "-c", "@inputs.rsp", "-o", "out.o")
        self.assert_powerpc(self.work / "out.o", ElfHeader.RELOCATABLE)


if __name__ == "__main__":
    unittest.main()
