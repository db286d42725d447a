"""The host's limits with the real tools: command lines of a megabyte and
more, which reach the compilers proper through a COLLECT_KILN_OPTIONS file
or a response file, and from the kit's wrappers on to clang and ldc2."""

import unittest

from kit_support import KitTestCase, requires_ldc2

PROGRAM_C = """
#include <stdio.h>
#include "deep.h"
int main(void) { printf("%d\\n", DEEP_VALUE); return 0; }
"""


class LongCommandLineTest(KitTestCase):
    def include_options(self, total_bytes):
        """-I options of about `total_bytes` in all, each about 500 bytes
        long; the last names the directory that holds deep.h."""
        directory = self.work / "/".join(["long-directory-name"] * 24)
        directory.mkdir(parents=True)
        (directory / "deep.h").write_text("#define DEEP_VALUE 42\n")
        count = total_bytes // (len(str(directory)) + 8)
        return [f"-I{directory}/{i}" for i in range(count - 1)] + [f"-I{directory}"]

    def test_a_megabyte_of_options_on_the_command_line(self):
        # Too long for one environment string, but not for the argument vector.
        self.write("main.c", PROGRAM_C)
        self.kiln("-mrvl", "-o", "main.elf", "main.c", *self.include_options(1 << 20))
        self.assert_runs(self.work / "main.elf", "42\n")

    def test_more_than_the_system_takes_in_a_response_file(self):
        # The driver's own response file holds more than one argument vector
        # may: compc gets its arguments in a response file of its own.
        self.write("main.c", PROGRAM_C)
        self.write("options.rsp", "\n".join(self.include_options(3 << 20)) + "\n")
        self.kiln("-mrvl", "-o", "main.elf", "main.c", "@options.rsp")
        self.assert_runs(self.work / "main.elf", "42\n")

    @requires_ldc2
    def test_a_d_compile_with_its_arguments_in_a_response_file(self):
        self.write("main.d", 'import kiln.libc : printf;\nextern (C) int main()\n'
                             '{\n    printf("%d\\n", 7);\n    return 0;\n}\n')
        self.write("options.rsp", "\n".join(self.include_options(3 << 20)) + "\n")
        self.kiln("-mrvl", "-o", "main.elf", "main.d", "@options.rsp")
        self.assert_runs(self.work / "main.elf", "7\n")


if __name__ == "__main__":
    unittest.main()
