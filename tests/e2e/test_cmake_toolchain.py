"""The kit's CMake toolchain file: a small CMake project (cmake-project/, a
static C library, a C program, and a program of C++, .S and .s sources)
configured for a board, built with Kiln and Ninja, and run under qemu-ppc,
directly and through the project's own ctest, which the toolchain file
points at the emulator. The .S source sees the board's macros."""

import os
import shutil
import unittest
from pathlib import Path

from kit_support import QEMU, SOURCE_DIR, ElfHeader, KitTestCase

PROJECT = Path(__file__).resolve().parent / "cmake-project"
CMAKE = shutil.which("cmake")
CTEST = shutil.which("ctest")
NINJA = shutil.which("ninja")


@unittest.skipUnless(CMAKE and CTEST and NINJA, "cmake, ctest or ninja is not installed")
class ToolchainFileTest(KitTestCase):
    def build_project(self, *settings):
        build = self.work / "build"
        self.assert_succeeds([CMAKE, "-S", PROJECT, "-B", build, "-G", "Ninja", *settings])
        self.assert_succeeds([CMAKE, "--build", build])
        self.assertEqual(os.listdir(self.tmpdir), [], "temporary files left by the build")
        return build

    def test_the_installed_file_builds_for_the_wii_class_board(self):
        build = self.build_project(
            f"-DCMAKE_TOOLCHAIN_FILE={self.kit}/share/kiln/powerpc-eabi.cmake")
        header = self.assert_powerpc(build / "counter", ElfHeader.EXECUTABLE)
        self.assertEqual(header.entry, 0x80004000)
        self.assert_runs(build / "counter", "Wii-class: tally of 1..10 is 55\n")
        self.assert_runs(build / "mixed", "answer 1, twice 42, tally 55\n")
        if QEMU:
            result = self.assert_succeeds([CTEST, "--output-on-failure"], cwd=build)
            self.assertIn("100% tests passed", result.stdout)

    def test_the_source_file_takes_the_kit_and_the_board_as_settings(self):
        build = self.build_project(
            f"-DCMAKE_TOOLCHAIN_FILE={SOURCE_DIR}/kit/powerpc-eabi.cmake",
            f"-DKILN_KIT={self.kit}", "-DKILN_BOARD=mgcbios")
        header = self.assert_powerpc(build / "counter", ElfHeader.EXECUTABLE)
        self.assertEqual(header.entry, 0x81300000)
        self.assert_runs(build / "counter", "other: tally of 1..10 is 55\n")
        self.assert_runs(build / "mixed", "answer 2, twice 42, tally 55\n")

    def test_without_a_board_option(self):
        build = self.build_project(
            f"-DCMAKE_TOOLCHAIN_FILE={SOURCE_DIR}/kit/powerpc-eabi.cmake",
            f"-DKILN_KIT={self.kit}", "-DKILN_BOARD=")
        self.assert_runs(build / "mixed", "answer 0, twice 42, tally 55\n")

    def test_interprocedural_optimization_archives_with_the_kits_ar(self):
        # CMake's LTO flags for clang, and its archiver for them, which must
        # be the kit's: only its ar indexes the bitcode of LTO objects.
        build = self.build_project(
            f"-DCMAKE_TOOLCHAIN_FILE={self.kit}/share/kiln/powerpc-eabi.cmake",
            "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON")
        self.assert_runs(build / "counter", "Wii-class: tally of 1..10 is 55\n")
        self.assert_runs(build / "mixed", "answer 1, twice 42, tally 55\n")
        disassembly = self.assert_succeeds(
            [self.kit / "powerpc-eabi" / "bin" / "objdump", "-d", build / "counter"]).stdout
        self.assertNotRegex(disassembly, r"\tbl\s+[0-9a-f]+ <tally>")

    def test_assembler_sources_rebuild_when_an_included_file_changes(self):
        # The .S source's dependency file names what it includes.
        project = self.work / "project"
        shutil.copytree(PROJECT, project)
        (project / "answer.h").write_text("#define EXTRA 0\n")
        source = project / "answer.S"
        source.write_text('#include "answer.h"\n' + source.read_text().replace(
            "li 3, ANSWER", "li 3, ANSWER + EXTRA"))
        build = self.work / "build"
        toolchain = f"-DCMAKE_TOOLCHAIN_FILE={self.kit}/share/kiln/powerpc-eabi.cmake"
        self.assert_succeeds([CMAKE, "-S", project, "-B", build, "-G", "Ninja", toolchain])
        self.assert_succeeds([CMAKE, "--build", build])
        self.assert_runs(build / "mixed", "answer 1, twice 42, tally 55\n")
        (project / "answer.h").write_text("#define EXTRA 40\n")
        self.assert_succeeds([CMAKE, "--build", build])
        self.assert_runs(build / "mixed", "answer 41, twice 42, tally 55\n")


if __name__ == "__main__":
    unittest.main()
