"""The commands the driver builds from its specs, seen through -###: the
D pipeline, every kind of input, the boards' start files, libraries and
linker scripts, the self specs, and the decisions of the main sequence."""

import unittest

from kiln_harness import TEMP_NAME, KilnTree

BOARD_FILES = ("rvl.ld", "pux.ld", "vgcpux.ld", "gcbpux.ld", "crt0.o", "ecrti.o", "crtbegin.o",
               "crtmain.o", "crtend.o", "ecrtn.o")


class CompileCommandsTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        self.tree.add_program("linkwrap")
        for name in BOARD_FILES:
            self.tree.add_lib_file(name)
        self.tree.write("main.d", "void main() {}\n")
        self.lib = str(self.tree.prefix / "bin" / ".." / "lib" / "kiln" / "powerpc-eabi" / "4.8.2")

    def echo(self, *args, status=0):
        """The commands echoed by -### for `args`, each a list of words, with
        temporary names written as T.suffix and found files as P(name)."""
        result = self.tree.run(["-###"] + list(args))
        self.assertEqual(result.returncode, status, result.stderr)
        self.assertEqual(result.commands(), [], "-### must run nothing")
        return [[words[0].rsplit("/", 1)[-1]] + [self.shorten(w) for w in words[1:]]
                for words in result.echoed()]

    def shorten(self, word):
        match = TEMP_NAME.search(word)
        if match and word.startswith(str(self.tree.tmpdir)):
            return "T" + (match.group(1) or "")
        if word.startswith(self.lib + "/"):
            return f"P({word[len(self.lib) + 1:]})"
        return word

    def test_the_example_gives_its_three_commands(self):
        compd, assembler, link = self.echo("-mrvl", "-O2", "-o", "app.elf", "main.d")
        self.assertEqual(compd[:9], ["compd", "main.d", "-quiet", "-dumpbase", "main.d", "-mrvl",
                                     "-mcpu=750", "-auxbase", "main"])
        self.assertEqual(compd[9], "-O2")
        self.assertEqual(compd[-2:], ["-o", "T.s"])
        self.assertEqual(compd[10], "-iprefix")
        self.assertEqual(assembler, ["as", "-m750cl", "-mbig", "-o", "T.o", "T.s"])
        libraries = [w for w in link if w.startswith("-L")]
        self.assertTrue(libraries)
        without_l = [w for w in link if not w.startswith("-L")]
        self.assertEqual(without_l, [
            "linkwrap", "--eh-frame-hdr", "-dn", "-Bstatic", "-T", "P(rvl.ld)", "--gc-sections",
            "-o", "app.elf", "P(ecrti.o)", "P(crtbegin.o)", "P(crtmain.o)", "T.o", "-ldphobos2",
            "-lm", "-lpthread", "-lrt", "-lkiln", "--start-group", "-lsysglue", "-lc",
            "--end-group", "-lkiln", "P(crtend.o)", "P(ecrtn.o)"])
        # The compiler's output is the assembler's input, its object the linker's.
        self.assertEqual(compd[-1], assembler[-1])

    def test_boards_choose_start_files_libraries_and_scripts(self):
        cases = [
            ("-mrvl", ["-T", "P(rvl.ld)"], ["P(ecrti.o)", "P(crtbegin.o)", "P(crtmain.o)"]),
            ("-mpux", ["-T", "P(pux.ld)"], ["P(ecrti.o)", "P(crtbegin.o)", "P(crtmain.o)"]),
            ("-mvgc", ["-T", "P(vgcpux.ld)"], ["P(ecrti.o)", "P(crtbegin.o)", "P(crtmain.o)"]),
            ("-mgcbios", ["-T", "P(gcbpux.ld)"], ["P(ecrti.o)", "P(crtbegin.o)", "P(crtmain.o)"]),
            ("-mgcn", ["-T", "P(pux.ld)"], []),  # its start-file spec does not exist
            (None, [], ["P(crt0.o)", "P(ecrti.o)", "P(crtbegin.o)"]),
        ]
        for board, script, start_files in cases:
            with self.subTest(board=board):
                args = ([board] if board else []) + ["main.d"]
                link = self.echo(*args)[-1]
                objects = link.index("T.o")
                self.assertEqual([w for w in link[:objects] if w.startswith("P(crt") or
                                  w.startswith("P(ecrt")], start_files)
                if script:
                    at = link.index("-T")
                    self.assertEqual(link[at:at + 2], script)
                else:
                    self.assertNotIn("-T", link)
                self.assertEqual(link[-2:], ["P(crtend.o)", "P(ecrtn.o)"])
                self.assertIn("-lsysglue", link)

    def test_default_cpu_only_without_a_cpu_switch(self):
        compd, assembler, _ = self.echo("main.d")
        self.assertIn("-mcpu=750", compd)
        compd, assembler2, _ = self.echo("-mcpu=G4", "main.d")
        self.assertIn("-mcpu=G4", compd)
        self.assertNotIn("-mcpu=750", compd)
        # The assembler always gets the console's processor.
        for asm in (assembler, assembler2):
            self.assertEqual(asm[:2], ["as", "-m750cl"])

    def test_driver_self_specs(self):
        compd = self.echo("-c", "-mfpu=none", "-msingle-float", "-mdouble-float", "main.d")[0]
        self.assertFalse([w for w in compd if w.startswith("-mfpu") or w.endswith("-float")])
        compd = self.echo("-fsyntax-only", "-fdump-final-insns", "main.d")[0]
        self.assertIn("-fdump-final-insns=.", compd)
        self.assertNotIn("-fdump-final-insns", compd)

    def test_every_kind_of_input(self):
        sources = {"a.c": "compc", "b.i": "compc", "c.m": "compobjc", "d.s": "as",
                   "e.S": "compc", "f.d": "compd", "g.dd": "compd", "h.cc": "compcxx",
                   "i.CXX": "compcxx", "j.ii": "compcxx", "k.mi": "compobjc"}
        for name, program in sources.items():
            with self.subTest(input=name):
                self.tree.write(name)
                commands = self.echo("-c", name)
                self.assertEqual(commands[0][0], program, commands)
                self.assertEqual(commands[-1][0], "as", commands)

    def test_inputs_whose_compiler_is_not_installed(self):
        cases = {"x.mm": "Objective-C++", "x.go": "Go", "x.f90": "Fortran", "x.adb": "Ada",
                 "x.java": "Java", "x.p": "Pascal"}
        for name, language in cases.items():
            with self.subTest(input=name):
                self.tree.write(name)
                result = self.tree.run(["-###", name, "main.d"])
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"kiln: error: {name}: {language} compiler not installed on this"
                              " system\n", result.stderr)
                # The other input is still compiled, but nothing is linked.
                self.assertIn("compd", result.stderr)
                self.assertNotIn("linkwrap", result.stderr)

    def test_dash_x_chooses_the_language(self):
        self.tree.write("prog")
        self.assertEqual(self.echo("-c", "-x", "d", "prog")[0][0], "compd")
        result = self.tree.run(["-###", "-x", "cobol", "prog"])
        self.assertIn("kiln: error: language cobol not recognized\n", result.stderr)

    def test_linker_input_unused_without_linking(self):
        self.tree.write("x.o")
        result = self.tree.run(["-c", "x.o"])
        self.assertEqual((result.returncode, result.stderr),
                         (0, "kiln: warning: x.o: linker input file unused because linking not"
                             " done\n"))
        # Under -### the link is echoed, and echoing counts as linking.
        result = self.tree.run(["-###", "x.o"])
        self.assertNotIn("unused", result.stderr)

    def test_output_with_several_inputs(self):
        self.tree.write("a.c")
        self.tree.write("b.c")
        result = self.tree.run(["-###", "-c", "-o", "x.o", "a.c", "b.c"])
        self.assertEqual((result.returncode, result.stderr.splitlines()[-1]),
                         (1, "compilation terminated."))
        self.assertIn("kiln: fatal error: cannot specify -o with -c, -S or -E with multiple files",
                      result.stderr)
        # D inputs are combined into one run of the compiler proper.
        self.tree.write("other.d")
        commands = self.echo("-c", "-o", "both.o", "main.d", "other.d")
        self.assertEqual(commands[0][:3], ["compd", "main.d", "other.d"])
        self.assertEqual(commands[1][-3:-1], ["-o", "both.o"])

    def test_unknown_options_are_reported_after_the_specs_accepted_theirs(self):
        result = self.tree.run(["-###", "-fbogus", "-Wno-frob", "-mrvl", "main.d"])
        self.assertEqual(result.returncode, 1)
        self.assertIn("kiln: error: unrecognized command line option '-fbogus'\n", result.stderr)
        self.assertNotIn("-Wno-frob'", result.stderr)
        self.assertNotIn("compd", result.stderr, "nothing runs after an error")

    def test_temporaries_go_when_a_fatal_error_stops_the_run(self):
        (self.tree.libexec_dir / "libltoplug.so").unlink()
        result = self.tree.run(["-###", "main.d"])
        self.assertEqual(result.returncode, 1)
        self.assertIn("kiln: fatal error: -fuse-linker-plugin, but libltoplug.so not found\n",
                      result.stderr)
        self.assertIn(" -o ", result.stderr, "the compile commands were made first")
        self.assertEqual(self.tree.temp_files(), [])
        # Without the plugin option the link goes on.
        result = self.tree.run(["-###", "-fno-use-linker-plugin", "main.d"])
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_collect_options_are_quoted(self):
        result = self.tree.run(["-###", "-c", "-o", "it's.o", "main.d"])
        self.assertIn("COLLECT_KILN_OPTIONS='-c' '-o' 'it'\\''s.o' '-mcpu=750'\n", result.stderr)

    def test_d_dependency_options_reach_compd(self):
        cases = [
            (("-c", "-MMD", "main.d"), ["-MMD", "main.deps", "-o", "T.s"]),
            (("-c", "-MD", "-MP", "main.d", "-o", "obj/m.o"),
             ["-MD", "obj/m.deps", "-MP", "-MQ", "obj/m.o", "-o", "T.s"]),
            (("-c", "-MMD", "-MF", "d.mk", "-MT", "t", "main.d"),
             ["-MMD", "main.deps", "-MF", "d.mk", "-MT", "t", "-o", "T.s"]),
        ]
        for args, tail in cases:
            with self.subTest(args=args):
                commands = self.echo(*args)
                self.assertEqual(commands[0][-len(tail):], tail)
                self.assertEqual([c[0] for c in commands], ["compd", "as"])
        # -M and -MM only write the rule: nothing is assembled or linked.
        for option in ("-M", "-MM"):
            with self.subTest(option=option):
                commands = self.echo(option, "-MG", "main.d", "-o", "rule.mk")
                self.assertEqual([c[0] for c in commands], ["compd"])
                self.assertEqual(commands[0][-4:], [option, "-MG", "-o", "rule.mk"])

    def test_a_default_dependency_file_that_names_a_source_stops_the_run(self):
        self.tree.write("x.c", "int x;\n")
        self.tree.write("x.d", "module x;\n")
        self.tree.write("y.c", "int y;\n")
        self.tree.write("main.deps", "main.o: main.d\n")
        cases = [
            # (arguments, the file the guard names or None)
            (["-MMD", "-c", "x.c"], "x.d"),
            (["-MD", "-c", "y.c", "-o", "x.o"], "x.d"),
            # A dependency file, but also an input of the run.
            (["-MMD", "-c", "main.d", "main.deps"], "main.deps"),
            (["-MMD", "-MF", "x.dep", "-c", "x.c"], None),
            (["-MD", "-c", "y.c"], None),
        ]
        for args, clobbered in cases:
            with self.subTest(args=args):
                result = self.tree.run(args)
                if clobbered:
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(f"would overwrite '{clobbered}', which is not a dependency"
                                  " file; name the dependency file with -MF", result.stderr)
                    self.assertEqual(result.commands(), [])
                    self.assertEqual((self.tree.work / "x.d").read_text(), "module x;\n")
                else:
                    self.assertNotIn("would overwrite", result.stderr)

    def test_board_code_generation_reaches_the_compiler_on_every_road(self):
        self.tree.write("unit.c", "int x;\n")
        self.tree.write("unit.i", "int x;\n")
        self.tree.write("unit.ii", "int x;\n")
        sections = ["-ffunction-sections", "-fdata-sections"]
        for args in (("unit.c",), ("-save-temps", "unit.c"), ("-no-integrated-cpp", "unit.c"),
                     ("-traditional-cpp", "unit.c"), ("unit.i",), ("unit.ii",),
                     ("-save-temps", "-x", "c++", "unit.c")):
            with self.subTest(args=args):
                commands = self.echo("-mrvl", "-c", *args)
                compiler = [c for c in commands if c[0] in ("compc", "compcxx") and "-E" not in c]
                self.assertEqual(len(compiler), 1, commands)
                self.assertEqual([w for w in compiler[0] if w in sections], sections)
        # Without a console board there are none; compd has them from the board.
        self.assertFalse(set(sections) & set(self.echo("-c", "-save-temps", "unit.c")[1]))
        self.assertFalse(set(sections) & set(self.echo("-mrvl", "-c", "main.d")[0]))


if __name__ == "__main__":
    unittest.main()
