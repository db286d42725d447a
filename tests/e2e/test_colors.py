"""The colour options through the kit: the driver passes every spelling on
to the compilers proper, compc gives clang -fcolor-diagnostics or
-fno-color-diagnostics and compd gives ldc2 -enable-color=, so that the
compilers' own messages are coloured as asked even through a pipe."""

import unittest

from kit_support import KitTestCase, requires_ldc2

ESCAPE = "\033["

# (options, what the wrapper gives the compiler, whether the messages are
# coloured); the last colour option wins, and "auto" on a pipe is plain.
CASES = (
    ([], None, False),
    (["-fdiagnostics-color"], "on", True),
    (["-fdiagnostics-color=always"], "on", True),
    (["-fcolor-diagnostics"], "on", True),
    (["-fdiagnostics-color=auto"], None, False),
    (["-fdiagnostics-color=never"], "off", False),
    (["-fno-diagnostics-color"], "off", False),
    (["-fno-color-diagnostics"], "off", False),
    (["-fcolor-diagnostics", "-fno-diagnostics-color"], "off", False),
    (["-fdiagnostics-color=never", "-fdiagnostics-color=always"], "on", True),
    (["-fcolor-diagnostics", "-fdiagnostics-color=auto"], None, False),
)


class ColorOptionsTest(KitTestCase):
    def compile_with(self, source, options, mapping):
        """Compiles `source` (which has an error) with `options`; returns
        the compiler command the wrapper ran and the messages."""
        trace = self.base / "trace.txt"
        result = self.kiln("-c", *options, source, env={"KILN_KIT_TRACE": str(trace)},
                           expect=1)
        command = trace.read_text().split()
        trace.unlink()
        given = [word for word in command if word in mapping.values()]
        return given, result.stderr

    def check(self, source, mapping):
        for options, given, colored in CASES:
            with self.subTest(options=options):
                words, stderr = self.compile_with(source, options, mapping)
                self.assertEqual(words, [mapping[given]] if given else [])
                self.assertEqual(ESCAPE in stderr, colored, stderr)

    def test_compc_gives_clang_its_colour_options(self):
        self.write("bad.c", "int f(void) { return undeclared; }\n")
        self.check("bad.c", {"on": "-fcolor-diagnostics", "off": "-fno-color-diagnostics"})

    @requires_ldc2
    def test_compd_gives_ldc2_its_colour_option(self):
        self.write("bad.d", "int f() { return undeclared; }\n")
        self.check("bad.d", {"on": "-enable-color=true", "off": "-enable-color=false"})


if __name__ == "__main__":
    unittest.main()
