"""Specs as a user meets them: the -dumpspecs listing, reading it back, the
installation's and the user's specs files changing the commands, and the
messages for specs files that cannot be read or are malformed."""

import unittest

from kiln_harness import TEMP_NAME, KilnTree


def parse_listing(text):
    """The (name, text) items of a -dumpspecs listing, checking its form:
    every item is "*NAME:", a newline, the text, and an empty line."""
    items = []
    at = 0
    while at < len(text):
        assert text[at] == "*", f"item at {at} does not start with '*'"
        colon = text.index(":\n", at)
        end = text.index("\n\n", colon + 2)
        items.append((text[at + 1:colon], text[colon + 2:end]))
        at = end + 2
    return items


class SpecsTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        self.tree.add_program("linkwrap")
        self.tree.write("main.d", "void main() {}\n")

    def run_kiln(self, *args):
        return self.tree.run(list(args))

    def dumpspecs(self, *before, after=()):
        result = self.run_kiln(*before, "-dumpspecs", *after)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.commands(), [], "no child program may run")
        return result.stdout

    def echo(self, *args):
        """The commands echoed by -###, each a list of words, the program as
        its base name and temporary names as T.suffix."""
        result = self.run_kiln("-###", *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        commands = []
        for words in result.echoed():
            temporary = [TEMP_NAME.sub(lambda m: "/T" + (m.group(1) or ""), w) for w in words[1:]]
            commands.append([words[0].rsplit("/", 1)[-1]] + temporary)
        return commands

    def test_dumpspecs_lists_the_built_in_specs(self):
        items = parse_listing(self.dumpspecs())
        names = [name for name, _ in items]
        self.assertEqual(len(items), 45 + 85 + 1)
        self.assertEqual(len(set(names)), len(names))
        self.assertEqual((names[0], names[44], names[45], names[-2], names[-1]),
                         ("asm", "self_spec", "cpp_default", "fbsd_dynamic_linker", "link_command"))
        specs = dict(items)
        # Values set at start-up, before the command line is read.
        self.assertEqual(specs["version"], "4.8.2")
        self.assertEqual(specs["multilib"], ". ;")
        self.assertEqual(specs["multilib_defaults"], "mbig mcall-sysv")
        # The link spec has the frame-header option in front once installed.
        self.assertTrue(specs["link"].startswith("%{!static:--eh-frame-hdr} %{h*} "))
        self.assertEqual((specs["linker"], specs["asm_cpu"], specs["compcxx"]),
                         ("linkwrap", "-m750cl", ""))
        self.assertTrue(specs["link_command"].startswith("%{!fsyntax-only:%{!c:"))

    def test_dumpspecs_shows_the_built_in_specs_whatever_else_is_given(self):
        built_in = self.dumpspecs()
        self.tree.write("user.specs", "*asm_cpu:\n-m603\n")
        self.tree.add_lib_file("specs", "*asm:\n-mfrom-installation\n")
        self.assertEqual(self.dumpspecs("-specs=user.specs"), built_in)
        # Nothing after it is looked at.
        self.assertEqual(self.dumpspecs("-specs=missing.specs", after=("-fbogus", "missing.d")),
                         built_in)

    def test_verbose_dumpspecs_says_where_the_specs_come_from(self):
        result = self.run_kiln("-v", "-dumpspecs")
        self.assertEqual((result.returncode, result.stderr), (0, "Using built-in specs.\n"))

    def test_listing_read_back_changes_no_command(self):
        self.tree.write("dumped.specs", self.dumpspecs())
        for args in (["-mrvl", "-O2", "-o", "app.elf", "main.d"], ["-c", "-g", "main.d"]):
            with self.subTest(args=args):
                self.assertEqual(self.echo("-specs=dumped.specs", *args), self.echo(*args))

    def test_user_specs_file_renames_appends_and_adds_a_suffix(self):
        self.tree.write("main.dx", "void main() {}\n")
        self.tree.add_lib_file("user.specs",
                               "# found on the library path\r\n"
                               "%rename asm_cpu kiln_asm_cpu\r\n"
                               "*asm_cpu:\r\n%(kiln_asm_cpu) -many\r\n\r\n"
                               "%include <more.specs>\r\n"
                               ".dx:\r\n@d\r\n")
        self.tree.add_lib_file("more.specs", "*asm:\n+ -mregnames\n")
        compd, assembler = self.echo("-specs=user.specs", "-c", "main.dx")
        self.assertEqual(compd[:2], ["compd", "main.dx"])
        self.assertEqual(assembler[:7], ["as", "-m750cl", "-many", "-mbig", "-mregnames",
                                         "-o", "main.o"])

    def test_switches_that_a_user_spec_tests_are_recognized(self):
        # A starred member keeps later members of its list starred (-ftwo-b
        # is wanted); after a suffix test, later members are not switches
        # (-fthree is not); nested conditions and those after a removal in
        # a body count (-ffive, -ffix, -fseven, -feight).
        self.tree.add_lib_file("user.specs",
                               "*my_conditions:\n"
                               "%{fone*|ftwo:x} %{.d|fthree:y} %{ffour:%{ffive:z};ffix:w}"
                               " %{fsix:%<fseven} %{feight:q}\n")
        options = ["-fone-a", "-ftwo-b", "-fthree", "-ffour", "-ffive", "-ffix", "-fsix",
                   "-fseven", "-feight", "-fnine"]
        result = self.run_kiln("-###", "-specs=user.specs", "-c", *options, "main.d")
        self.assertEqual(result.returncode, 1)
        self.assertEqual([line for line in result.stderr.splitlines() if "error" in line],
                         ["kiln: error: unrecognized command line option '-fthree';"
                          " did you mean '-free'?",
                          "kiln: error: unrecognized command line option '-fnine'"])

    def test_verbose_notes_of_user_specs_files(self):
        self.tree.add_lib_file("user.specs", "%rename lib_pux old_lib_pux\n"
                               "%include_noerr <absent.specs>\n")
        result = self.run_kiln("-v", "-###", "-specs=user.specs", "-c", "main.d")
        self.assertEqual(result.returncode, 0, result.stderr)
        notes = [line for line in result.stderr.splitlines()
                 if line.startswith(("Using ", "Reading ", "rename ", "could not "))]
        self.assertEqual(len(notes), 4, result.stderr)
        self.assertEqual(notes[0], "Using built-in specs.")
        # Found on the library path of the relocated installation.
        self.assertTrue(notes[1].startswith("Reading specs from /"), notes[1])
        self.assertTrue(notes[1].endswith("/lib/kiln/powerpc-eabi/4.8.2/user.specs"), notes[1])
        self.assertEqual(notes[2:], ["rename spec lib_pux to old_lib_pux",
                                     "could not find specs file absent.specs"])

    def test_installation_specs_file_replaces_the_built_in_list(self):
        self.tree.add_lib_file("specs", "*asm:\n-mfrom-installation\n")
        _, assembler = self.echo("-c", "main.d")
        self.assertEqual(assembler[:4], ["as", "-mfrom-installation", "-o", "main.o"])

    def test_specs_file_problems_end_the_run(self):
        cases = [
            ("*asm\n", "kiln: fatal error: specs file malformed after 4 characters\n"
                       "compilation terminated.\n"),
            ("%rename asm\n", "kiln: fatal error: specs %rename syntax malformed after 11"
                              " characters\ncompilation terminated.\n"),
            ("%include x\n", "kiln: fatal error: specs %include syntax malformed after 11"
                             " characters\ncompilation terminated.\n"),
            ("%define x\n", "kiln: fatal error: specs unknown % command after 0 characters\n"
                            "compilation terminated.\n"),
            ("%rename asm cpp\n", "kiln: fatal error: bad.specs: attempt to rename spec 'asm' to"
                                  " already defined spec 'cpp'\ncompilation terminated.\n"),
            ("%include <gone.specs>\n", "kiln: error: gone.specs: No such file or directory\n"),
        ]
        for content, stderr in cases:
            with self.subTest(content=content):
                self.tree.write("bad.specs", content)
                result = self.run_kiln("-specs=bad.specs", "main.d")
                self.assertEqual((result.returncode, result.stderr), (1, stderr))
                self.assertEqual(result.commands(), [])
                self.assertEqual(self.tree.temp_files(), [])
        result = self.run_kiln("-specs=nowhere.specs", "main.d")
        self.assertEqual((result.returncode, result.stderr),
                         (1, "kiln: error: nowhere.specs: No such file or directory\n"))

    def test_directives_are_not_allowed_in_the_installation_file(self):
        self.tree.add_lib_file("specs", "%include <other.specs>\n")
        result = self.run_kiln("main.d")
        self.assertEqual((result.returncode, result.stderr),
                         (1, "kiln: fatal error: specs file malformed after 22 characters\n"
                             "compilation terminated.\n"))


if __name__ == "__main__":
    unittest.main()
