"""Specs that never end: a specs file that includes itself, a spec that
refers to itself, conditions nested a hundred thousand deep, and a specs
"file" that never stops. Each ends the run with a fatal error that names
the file or spec, and no temporary file stays behind."""

import os
import threading
import unittest

from kiln_harness import KilnTree

DEEP = 100_000
TERMINATED = "compilation terminated.\n"


def nested(opening, middle, closing, depth=DEEP):
    return opening * depth + middle + closing * depth


class SpecLimitsTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        self.tree.write("main.d", "void main() {}\n")

    def run_kiln(self, args):
        result = self.tree.run(args)
        self.assertEqual(self.tree.temp_files(), [], "no temporary file may stay")
        return result

    def test_recursion_ends_with_a_fatal_error_naming_the_file_or_spec(self):
        cases = [
            ("a file that includes itself",
             {"self.specs": "%include <self.specs>\n"}, [],
             "self.specs: specs files included more than 100 levels deep"),
            ("two files that include each other",
             {"one.specs": "%include <two.specs>\n", "two.specs": "%include <one.specs>\n"},
             [], "one.specs: specs files included more than 100 levels deep"),
            ("a spec that names itself",
             {"self.specs": "*asm:\n%(asm)\n\n"}, ["compd"],
             "spec 'asm': spec references nested more than 100 levels deep"),
            ("a spec that names itself by its letter",
             {"self.specs": "*asm:\n%a\n\n"}, ["compd"],
             "spec 'asm': spec references nested more than 100 levels deep"),
            ("two specs that name each other",
             {"self.specs": "*ping:\n%(pong)\n\n*pong:\n%(ping)\n\n*asm:\n%(ping)\n\n"},
             ["compd"], "spec 'pong': spec references nested more than 100 levels deep"),
            ("nested conditions, found while checking the switches",
             {"self.specs": "*asm:\n" + nested("%{c:", "-x", "}") + "\n\n"}, [],
             "spec 'asm' nests conditions or spec function calls more than 200 levels deep"),
            ("nested conditions of a compiler row",
             {"self.specs": ".d:\n" + nested("%{c:", "-x", "}") + "\n\n"}, [],
             "spec '.d' nests conditions or spec function calls more than 200 levels deep"),
            ("nested spec function calls, found while running",
             {"self.specs": "*asm:\n" + nested("%:if-exists(", "/x", ")") + "\n\n"},
             ["compd"],
             "spec 'asm' nests conditions or spec function calls more than 200 levels deep"),
            ("nested conditions applied as switches",
             {"self.specs": "*self_spec:\n" + nested("%{c:", "-x", "}") + "\n\n"}, [],
             "spec text 'c:%{c:%{c:%{c:%{c:%{c:%{c:%{c:%{c:%{c:%{...' nests conditions"
             " or spec function calls more than 200 levels deep"),
        ]
        for what, files, programs, message in cases:
            with self.subTest(what):
                for name, content in files.items():
                    self.tree.write(name, content)
                try:
                    first = next(iter(files))
                    result = self.run_kiln([f"-specs={first}", "-c", "main.d"])
                    self.assertEqual((result.returncode, result.stderr),
                                     (1, f"kiln: fatal error: {message}\n" + TERMINATED))
                    self.assertEqual(result.programs(), programs)
                    self.assertEqual(self.tree.files(), sorted(["main.d"] + list(files)))
                finally:
                    for name in files:
                        (self.tree.work / name).unlink()

    def test_deep_but_bounded_nesting_still_works(self):
        self.tree.write("deep.specs", "*asm:\n" + nested("%{c:", "-deep", "}", 150) + "\n\n")
        result = self.run_kiln(["-specs=deep.specs", "-c", "main.d"])
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.commands("as")[0].args[0], "-deep")

    # --- Specs files read within bounds --------------------------------------

    def test_a_device_reads_as_far_as_its_first_nul(self):
        result = self.run_kiln(["-specs=/dev/zero", "-c", "main.d"])
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.programs(), ["compd", "as"])

    def fifo_fed_with(self, name, write):
        """A FIFO in the work directory that a thread opens and feeds with
        `write(stream)` until the reader goes."""
        path = self.tree.work / name
        os.mkfifo(path)

        def feed():
            try:
                with open(path, "wb") as stream:
                    write(stream)
            except BrokenPipeError:
                pass

        thread = threading.Thread(target=feed, daemon=True)
        thread.start()
        self.addCleanup(thread.join, 10)
        return path

    def test_a_pipe_is_read_to_its_end(self):
        self.fifo_fed_with("piped.specs", lambda s: s.write(b"*asm:\n-from-the-pipe\n\n"))
        result = self.run_kiln(["-specs=piped.specs", "-c", "main.d"])
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.commands("as")[0].args[0], "-from-the-pipe")

    def test_a_pipe_that_never_ends_is_refused(self):
        def endless(stream):
            block = b"x" * 65536
            while True:
                stream.write(block)

        self.fifo_fed_with("endless", endless)
        result = self.run_kiln(["-specs=endless", "-c", "main.d"])
        self.assertEqual((result.returncode, result.stderr),
                         (1, "kiln: fatal error: endless: specs file longer than 16777216 bytes\n"
                             + TERMINATED))
        self.assertEqual(result.programs(), [])


if __name__ == "__main__":
    unittest.main()
