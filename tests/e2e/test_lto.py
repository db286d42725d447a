"""Link-time optimization through the kit, with the real tools: the compilers
proper write LLVM bitcode into their objects under -flto, the kit's linker
plugin hands the link to LLVM's linker plugin, and the programs it makes run
under qemu-ppc as the ordinary ones do, smaller, with calls between D and C
inlined. Also the roads around it: -save-temps, -pipe, archives, objects
with and without bitcode in one link, -Os, -g, fat objects linked without
the plugin, a failing link, and a kit made without LLVM's plugin."""

import os
import re
import shlex
import struct
import unittest
from pathlib import Path

from kit_support import (EXAMPLE_SOURCES, EXAMPLE_STATUS, WII_OUTPUT, KitTestCase,
                         requires_ldc2)

# A D function calling a small C function and a C function calling a small
# D one; main (in D) calls both. The program exits with
# twice(3) + 1 + half(3) + 3 = 11.
CROSS_C = """
int twice(int x) { return 2 * x; }
int half(int x);
int c_calls_d(int x) { return half(x) + 3; }
"""
CROSS_D = """
extern (C) int twice(int x);
extern (C) int c_calls_d(int x);
extern (C) int d_calls_c(int x) { return twice(x) + 1; }
extern (C) int half(int x) { return x / 2; }
extern (C) int main(int argc, char** argv) { return d_calls_c(argc + 2) + c_calls_d(argc + 2); }
"""
CROSS_STATUS = 11

UNDEFINED = "void missing(void);\nint main(void) { missing(); return 0; }\n"

SHF_EXECINSTR = 0x4


def text_size(path):
    """The bytes of code in an ELF file: the sizes of its executable
    sections, from its section headers (32-bit, big-endian)."""
    data = Path(path).read_bytes()
    shoff, = struct.unpack(">I", data[32:36])
    shentsize, shnum = struct.unpack(">HH", data[46:50])
    size = 0
    for i in range(shnum):
        header = data[shoff + i * shentsize:shoff + (i + 1) * shentsize]
        flags, _, _, section_size = struct.unpack(">IIII", header[8:24])
        if flags & SHF_EXECINSTR:
            size += section_size
    return size


class LtoTestCase(KitTestCase):
    def objdump(self, program):
        """The disassembly of a program, by the kit's objdump."""
        objdump = self.kit / "powerpc-eabi" / "bin" / "objdump"
        return self.assert_succeeds([objdump, "-d", program]).stdout

    def calls(self, program, function):
        """How many calls to `function` the program's code makes."""
        return len(re.findall(rf"\tbl\s+[0-9a-f]+ <{function}>", self.objdump(program)))

    def build_example(self, output, *options):
        self.kiln("-mrvl", *options, "-o", output, *EXAMPLE_SOURCES)
        self.assert_runs(output, WII_OUTPUT, EXAMPLE_STATUS)


@requires_ldc2
class LtoExampleTest(LtoTestCase):
    def test_the_example_runs_the_same_and_is_smaller(self):
        self.copy_example()
        self.build_example("plain.elf", "-O2")
        self.build_example("lto.elf", "-O2", "-flto")
        self.assertLess(text_size(self.work / "lto.elf"), text_size(self.work / "plain.elf"))

    def test_the_ways_of_the_driver_work_with_lto(self):
        self.copy_example()
        for options in (["-O2", "-pipe"], ["-Os"], ["-O3", "-flto=2"],
                        ["-O2", "-flto-partition=none"], ["-O2", "-fuse-linker-plugin"]):
            with self.subTest(options=options):
                self.build_example("hello.elf", "-flto", *options)

    def test_save_temps_keeps_the_bitcode_assembly_and_the_resolutions(self):
        self.copy_example()
        self.build_example("hello.elf", "-O2", "-flto", "-save-temps")
        self.assertIn('.section .llvmbc,"e"', (self.work / "sieve.s").read_text())
        # The plugin writes the resolution file that the driver names; the
        # first line counts the files that LLVM's plugin claimed.
        resolution = (self.work / "main.res").read_text().splitlines()
        self.assertEqual(resolution[0], "3")
        self.assertRegex("\n".join(resolution), r"\d+ PREVAILING_DEF main\n")

    def test_the_plugin_reads_the_runs_options_from_the_file_the_variable_names(self):
        # The driver writes COLLECT_KILN_OPTIONS as "@FILE" when the text is
        # too long for the environment; -save-temps shows that it was read.
        self.copy_example()
        self.kiln("-mrvl", "-O2", "-flto", "-c", *EXAMPLE_SOURCES)
        echo = self.kiln("-###", "-mrvl", "-O2", "-flto", "-o", "hello.elf",
                         "main.o", "sieve.o", "board.o")
        link = [line for line in echo.stderr.splitlines() if line.startswith(" ")][-1]
        options = self.write("options", "'-mrvl' '-O2' '-save-temps' '-mcpu=750'")
        self.assert_succeeds(shlex.split(link), env={"COLLECT_KILN_OPTIONS": f"@{options}"})
        self.assert_runs("hello.elf", WII_OUTPUT, EXAMPLE_STATUS)
        self.assertTrue((self.work / "hello.elf.lto.o").is_file())

    def test_g_keeps_debug_information_through_the_link(self):
        self.copy_example()
        self.build_example("hello.elf", "-O2", "-g", "-flto")
        data = (self.work / "hello.elf").read_bytes()
        self.assertIn(b".debug_info", data)
        self.assertIn(b"sieve.d", data)


@requires_ldc2
class CrossLanguageInlineTest(LtoTestCase):
    def setUp(self):
        super().setUp()
        self.write("cross.c", CROSS_C)
        self.write("cross.d", CROSS_D)

    def test_calls_between_d_and_c_are_inlined_only_with_lto(self):
        for options, calls in (([], 1), (["-flto"], 0)):
            with self.subTest(options=options):
                self.kiln("-mrvl", "-O2", *options, "-o", "cross.elf", "cross.d", "cross.c")
                self.assert_runs("cross.elf", "", CROSS_STATUS)
                self.assertEqual(self.calls("cross.elf", "twice"), calls)
                self.assertEqual(self.calls("cross.elf", "half"), calls)

    def test_every_processor_name_links_quietly_and_inlines(self):
        # LLVM spells some processors otherwise (G3 is its g3) and knows
        # others not at all; the link must take each as the compiles did.
        for cpu in ("750", "G3", "power7", "8548", "e300c3", "powerpc"):
            with self.subTest(cpu=cpu):
                self.kiln(f"-mcpu={cpu}", "-O2", "-flto", "-c", "cross.c")
                self.kiln(f"-mcpu={cpu}", "-O2", "-flto", "-c", "cross.d", "-o", "cross-d.o")
                result = self.kiln(f"-mcpu={cpu}", "-O2", "-flto", "-o", "cross.elf",
                                   "cross-d.o", "cross.o")
                self.assertEqual(result.stderr, "")
                self.assert_runs("cross.elf", "", CROSS_STATUS)
                self.assertEqual(self.calls("cross.elf", "twice"), 0)

    def test_lto_objects_are_claimed_from_an_archive(self):
        self.kiln("-mrvl", "-O2", "-flto", "-c", "cross.c")
        self.assert_succeeds([self.kit / "powerpc-eabi" / "bin" / "ar", "rcs", "libcross.a",
                              "cross.o"])
        self.kiln("-mrvl", "-O2", "-flto", "-o", "cross.elf", "cross.d", "-L.", "-lcross")
        self.assert_runs("cross.elf", "", CROSS_STATUS)
        self.assertEqual(self.calls("cross.elf", "twice"), 0)

    def test_lto_and_ordinary_objects_link_together(self):
        self.kiln("-mrvl", "-O2", "-c", "cross.c")
        self.kiln("-mrvl", "-O2", "-flto", "-o", "cross.elf", "cross.d", "cross.o")
        self.assert_runs("cross.elf", "", CROSS_STATUS)
        # Machine code cannot be inlined; the D side can still be.
        self.assertEqual(self.calls("cross.elf", "twice"), 1)

    def test_dependency_files_are_written_under_lto(self):
        self.write("helper.d", "module helper;\nextern (C) int helper_value() { return 4; }\n")
        self.write("user.d", "import helper;\nextern (C) int user() { return helper_value(); }\n")
        self.write("util.c", "int util(void) { return 5; }\n")
        for source, rule_file in (("user.d", "user.deps"), ("util.c", "util.d")):
            with self.subTest(source=source):
                self.kiln("-mrvl", "-O2", "-flto", "-MMD", "-MP", "-I.", "-c", source)
                rule = (self.work / rule_file).read_text()
                stem = source.rsplit(".", 1)[0]
                self.assertTrue(rule.startswith(f"{stem}.o:"), rule)
                self.assertIn(source, rule)
        self.assertIn("helper.d", (self.work / "user.deps").read_text())


@requires_ldc2
class FatObjectTest(LtoTestCase):
    def setUp(self):
        super().setUp()
        self.copy_example()

    def test_fat_objects_link_with_and_without_the_plugin(self):
        self.kiln("-mrvl", "-O2", "-flto", "-ffat-lto-objects", "-c", *EXAMPLE_SOURCES)
        objects = ["main.o", "sieve.o", "board.o"]
        for options in (["-flto"], ["-fno-use-linker-plugin"]):
            with self.subTest(options=options):
                self.kiln("-mrvl", "-O2", *options, "-o", "hello.elf", *objects)
                self.assert_runs("hello.elf", WII_OUTPUT, EXAMPLE_STATUS)

    def test_slim_objects_without_the_plugin_fail_with_the_linkers_message(self):
        self.kiln("-mrvl", "-O2", "-flto", "-c", *EXAMPLE_SOURCES)
        result = self.kiln("-mrvl", "-O2", "-fno-use-linker-plugin", "-o", "hello.elf",
                           "main.o", "sieve.o", "board.o", expect=1)
        self.assertIn("undefined reference to `main'", result.stderr)
        self.assertFalse((self.work / "hello.elf").exists())

    def test_s_writes_the_bitcode_and_with_fat_objects_the_machine_code(self):
        for options, machine_code in (([], False), (["-ffat-lto-objects"], True)):
            with self.subTest(options=options):
                self.kiln("-mrvl", "-O2", "-flto", *options, "-S", "board.c", "sieve.d")
                for name in ("board.s", "sieve.s"):
                    text = (self.work / name).read_text()
                    self.assertIn('.section .llvmbc,"e"', text, name)
                    self.assertEqual("\tblr" in text, machine_code, name)


class FailingLtoBuildTest(LtoTestCase):
    @requires_ldc2
    def test_a_source_with_an_error_fails_with_the_compilers_message_alone(self):
        self.write("bad.d", "extern (C) int main() { return undefined_name; }\n")
        self.write("bad.c", "int main(void) { return undefined_name; }\n")
        for source, options, message in (
                ("bad.d", [], "bad.d(1): Error: undefined identifier `undefined_name`\n"),
                ("bad.d", ["-ffat-lto-objects"],
                 "bad.d(1): Error: undefined identifier `undefined_name`\n"),
                ("bad.c", ["-ffat-lto-objects"],
                 "bad.c:1:25: error: use of undeclared identifier 'undefined_name'\n")):
            with self.subTest(source=source, options=options):
                result = self.kiln("-mrvl", "-flto", *options, "-o", "bad.elf", source, expect=1)
                self.assertTrue(result.stderr.startswith(message), result.describe())
                self.assertNotIn("warning", result.stderr)
                self.assertEqual(sorted(p.name for p in self.work.iterdir()), ["bad.c", "bad.d"])

    @requires_ldc2
    def test_an_output_that_cannot_be_written_is_named_in_the_wrappers_message(self):
        self.write("part.c", "int part(void) { return 1; }\n")
        self.write("part.d", "extern (C) int part() { return 1; }\n")
        for source, program in (("part.c", "compc"), ("part.d", "compd")):
            with self.subTest(source=source):
                result = self.kiln("-mrvl", "-flto", "-S", source, "-o", "missing/part.s",
                                   expect=1)
                self.assertEqual(result.stderr, f"{program}: error: cannot write"
                                 " 'missing/part.s': No such file or directory\n")

    def test_an_undefined_symbol_fails_the_link_and_leaves_no_temporary_file(self):
        self.write("calls.c", UNDEFINED)
        for options in ([], ["-pipe"]):
            with self.subTest(options=options):
                result = self.kiln("-mrvl", "-O2", "-flto", *options, "-o", "calls.elf",
                                   "calls.c", expect=1)
                self.assertIn("undefined reference to `missing'", result.stderr)
                self.assertEqual(sorted(p.name for p in self.work.iterdir()), ["calls.c"])

    def test_a_kit_without_llvms_plugin_says_what_is_missing(self):
        kit = self.base / "kit"
        libexec = self.kit / "libexec" / "kiln" / "powerpc-eabi" / "4.8.2"
        made = self.run_program([Path(os.environ["KILN_SOURCE_DIR"]) / "kit" / "make-kit",
                                 "--driver", self.kiln_path, "--plugin", libexec / "libltoplug.so",
                                 "--llvm-plugin", self.base / "LLVMgold.so", kit])
        self.assertEqual(made.returncode, 0, made.describe())
        self.assertIn(f"make-kit: warning: LLVM's linker plugin {self.base / 'LLVMgold.so'} is"
                      " missing (package llvm-14-linker-tools)", made.stderr)
        self.write("calls.c", "int main(void) { return 0; }\n")
        result = self.run_program([kit / "bin" / "kiln", "-mrvl", "-flto", "-o", "calls.elf",
                                   "calls.c"])
        self.assertEqual(result.returncode, 1, result.describe())
        self.assertIn("link-time optimization needs LLVM's linker plugin"
                      " (package llvm-14-linker-tools)", result.stderr)
        # Without -flto the kit links as ever.
        self.assertEqual(self.run_program([kit / "bin" / "kiln", "-mrvl", "-o", "calls.elf",
                                           "calls.c"]).returncode, 0)


if __name__ == "__main__":
    unittest.main()
