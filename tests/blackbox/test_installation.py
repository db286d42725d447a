"""An installation works wherever it is unpacked: copied to a new directory,
reached through a symbolic link or through PATH, the driver finds its own
programs and files; KILN_EXEC_PREFIX and KILN_ROOT redirect it; it exports
its search lists to the children; and a broken installation gets clear
messages."""

import os
import shutil
import tempfile
import unittest
from pathlib import Path

from kiln_harness import KilnTree

PROGRAMS = ["compd", "as", "ld"]


class InstallationTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        self.tree.write("main.d", "void main() {}\n")

    def assert_builds_with(self, result, prefix):
        """The run compiled and linked with the programs of `prefix`."""
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.programs(), PROGRAMS)
        for command in result.commands():
            self.assertTrue(os.path.realpath(command.argv[0]).startswith(os.path.realpath(prefix)),
                            command.argv[0])
        self.assertEqual(self.tree.temp_files(), [])

    def test_a_copied_tree_uses_its_own_programs(self):
        copy = Path(tempfile.mkdtemp(prefix="kiln-copy-")) / "elsewhere"
        self.addCleanup(shutil.rmtree, copy.parent, True)
        shutil.copytree(self.tree.prefix, copy, symlinks=True)
        result = self.tree.run_program(copy / "bin" / "kiln", ["-o", "app.elf", "main.d"])
        self.assert_builds_with(result, copy)

    def test_a_tree_reached_through_a_symbolic_link(self):
        link = Path(tempfile.mkdtemp(prefix="kiln-link-")) / "toolchain"
        self.addCleanup(shutil.rmtree, link.parent, True)
        link.symlink_to(self.tree.prefix)
        result = self.tree.run_program(link / "bin" / "kiln", ["-o", "app.elf", "main.d"])
        self.assert_builds_with(result, self.tree.prefix)
        # The link is resolved, unless -no-canonical-prefixes keeps it.
        self.assertTrue(result.commands()[0].argv[0].startswith(str(self.tree.prefix)))
        result = self.tree.run_program(link / "bin" / "kiln",
                                       ["-no-canonical-prefixes", "-o", "app.elf", "main.d"])
        self.assert_builds_with(result, self.tree.prefix)
        self.assertTrue(result.commands()[0].argv[0].startswith(str(link)))

    def test_started_through_path(self):
        result = self.tree.run_program("kiln", ["-o", "app.elf", "main.d"],
                                       env={"PATH": str(self.tree.bin_dir)})
        self.assert_builds_with(result, self.tree.prefix)

    def test_kiln_exec_prefix_redirects_the_installation(self):
        other = KilnTree()
        self.addCleanup(other.cleanup)
        result = self.tree.run(["-o", "app.elf", "main.d"],
                               env={"KILN_EXEC_PREFIX": f"{other.prefix}/lib/kiln/"})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.commands("compd")[0].argv[0].startswith(str(other.prefix)))

    def test_kiln_root_redirects_the_installation(self):
        other = KilnTree()
        self.addCleanup(other.cleanup)
        result = self.tree.run(["-print-prog-name=compd"], env={"KILN_ROOT": str(other.prefix)})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith(str(other.prefix)), result.stdout)

    def test_the_driver_exports_where_it_found_things(self):
        result = self.tree.run(["-o", "app.elf", "main.d"])
        compd, _, ld = result.commands()
        self.assertEqual(compd.env["COLLECT_KILN"], str(self.tree.driver))
        self.assertTrue(compd.env["KILN_EXEC_PREFIX"].endswith("/lib/kiln/"))
        self.assertIn("'-mcpu=750'", compd.env["COLLECT_KILN_OPTIONS"])
        # The search lists reach the linker.
        self.assertIn("libexec/kiln/powerpc-eabi/4.8.2", ld.env["COMPILER_PATH"])
        self.assertIn("lib/kiln/powerpc-eabi/4.8.2", ld.env["LIBRARY_PATH"])

    def test_b_prefixes_come_first(self):
        own = self.tree.work / "mytools"
        own.mkdir()
        shutil.copy2(self.tree.fake_tool, own / "compd")
        result = self.tree.run(["-B", str(own), "-c", "main.d"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.commands("compd")[0].argv[0], f"{own}/compd")
        # A -B directory that does not exist is only a prefix that finds nothing.
        result = self.tree.run(["-B", str(self.tree.work / "nowhere"), "-c", "main.d"])
        self.assertEqual((result.returncode, result.programs()), (0, ["compd", "as"]))

    def test_missing_programs_fall_back_to_path_and_are_reported(self):
        self.tree.remove_program("compd")
        result = self.tree.run(["-c", "main.d"])
        self.assertEqual((result.returncode, result.stderr),
                         (1, "kiln: error: compd: No such file or directory\n"))
        self.assertEqual(self.tree.temp_files(), [])
        # Found on PATH instead.
        self.tree.add_program("compd", self.tree.path_dir)
        result = self.tree.run(["-c", "main.d"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.commands("compd")[0].argv[0], "compd")

    def test_a_relative_sysroot(self):
        # The system directories move below it as they are; nothing is made
        # absolute behind the user's back.
        result = self.tree.run(["--sysroot=relative/root", "-print-search-dirs"])
        self.assertEqual(result.returncode, 0, result.stderr)
        libraries = [l for l in result.stdout.splitlines() if l.startswith("libraries: ")][0]
        self.assertIn("relative/root/lib/", libraries.split(":"))
        self.assertIn("relative/root/usr/lib/", libraries.split(":"))

    def test_a_broken_link_on_the_way_to_the_driver(self):
        broken = self.tree.prefix / "broken"
        broken.mkdir()
        (broken / "kiln").symlink_to(broken / "gone" / "kiln")
        # A PATH element whose "kiln" is a dangling link is passed over, by
        # the system and by the driver looking for its own installation.
        result = self.tree.run_program("kiln", ["-o", "app.elf", "main.d"],
                                       env={"PATH": f"{broken}:{self.tree.bin_dir}"})
        self.assert_builds_with(result, self.tree.prefix)


if __name__ == "__main__":
    unittest.main()
