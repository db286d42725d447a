"""Incremental builds through the kit: the dependency files of D and C
sources (-M, -MM, -MD, -MMD, -MF, -MT, -MQ, -MP, -MG), a project of both
built with GNU make and with Ninja, exact rebuilds after touching a C header
or an imported D module, and the guard that keeps a default dependency file
name from replacing a source."""

import os
import shutil
import time
import unittest

from kit_support import KitTestCase, requires_ldc2

MAKE = shutil.which("make")
NINJA = shutil.which("ninja")

# A project of D and C sources. main.d imports util (which imports consts);
# other.d imports only the kit's C declarations; a.c and c.c include
# common.h, b.c includes other.h. The program exits with 14.
PROJECT = {
    "main.d": "module main;\nimport util;\n"
              "extern (C) int add_c(int, int);\nextern (C) int b_value();\n"
              "extern (C) int c_value();\nextern (C) int other_value();\n"
              "extern (C) int main() {\n"
              "    return twice(add_c(1, 2)) + b_value() + c_value() + other_value();\n}\n",
    "util.d": "module util;\nimport consts;\nint twice(int x) { return x * factor; }\n",
    "consts.d": "module consts;\nenum factor = 2;\n",
    "other.d": "module other;\nimport kiln.libc;\n"
               "extern (C) int other_value() { return 3; }\n",
    "common.h": "#define COMMON_BIAS 0\n",
    "other.h": "#define OTHER_VALUE 4\n",
    "a.c": '#include "common.h"\nint add_c(int a, int b) { return a + b + COMMON_BIAS; }\n',
    "b.c": '#include "other.h"\nint b_value(void) { return OTHER_VALUE; }\n',
    "c.c": '#include "common.h"\nint c_value(void) { return COMMON_BIAS + 1; }\n',
}
PROJECT_STATUS = 14
D_OBJECTS = ("main.o", "util.o", "consts.o", "other.o")
C_OBJECTS = ("a.o", "b.o", "c.o")

MAKEFILE = """\
KILN = {kiln}
FLAGS = -mrvl -O2 -MMD -MP
DOBJS = {d_objects}
COBJS = {c_objects}

app.elf: $(DOBJS) $(COBJS)
\t$(KILN) -mrvl -o $@ $^

# The C objects are named by -c alone, the D objects by -o.
$(COBJS): %.o: %.c
\t$(KILN) $(FLAGS) -c $<
$(DOBJS): %.o: %.d
\t$(KILN) $(FLAGS) -c $< -o $@

-include $(DOBJS:.o=.deps) $(COBJS:.o=.d)
"""

NINJA_FILE = """\
kiln = {kiln}
rule cc
  command = $kiln -mrvl -O2 -MD -MF $out.dep -c $in -o $out
  depfile = $out.dep
rule dc
  command = $kiln -mrvl -O2 -MMD -MF $out.dep -c $in -o $out
  depfile = $out.dep
rule link
  command = $kiln -mrvl -o $out $in
{builds}
build app.elf: link {objects}
"""


def rule_of(text):
    """A dependency file's first rule: its targets and its prerequisites."""
    logical = text.replace("\\\n", " ").split("\n")[0]
    targets, _, prerequisites = logical.partition(": ")
    return targets.split(), prerequisites.split()


class ProjectTestCase(KitTestCase):
    def write_project(self):
        for name, text in PROJECT.items():
            self.write(name, text)

    def stamps(self):
        return {name: (self.work / name).stat().st_mtime_ns
                for name in (*D_OBJECTS, *C_OBJECTS, "app.elf")}

    def touch(self, name):
        """Makes `name` newer than everything the build made (file times
        advance in clock ticks, so the touch waits for the next one)."""
        newest = max(self.stamps().values())
        while True:
            time.sleep(0.02)
            os.utime(self.work / name)
            if (self.work / name).stat().st_mtime_ns > newest:
                return

    def rebuilt_by(self, build, name):
        """The objects that `build` remakes after `name` is touched."""
        before = self.stamps()
        self.touch(name)
        build()
        after = self.stamps()
        return {n for n in before if before[n] != after[n]} - {"app.elf"}

    def assert_program_runs(self, status=PROJECT_STATUS):
        self.assert_powerpc(self.work / "app.elf", 2)
        self.assert_runs(self.work / "app.elf", "", status=status)


@requires_ldc2
class DependencyOptionsTest(ProjectTestCase):
    USER_MODULES = ["main.d", "util.d", "consts.d"]

    def setUp(self):
        super().setUp()
        self.write_project()

    def test_mmd_lists_the_users_modules_for_the_object(self):
        self.kiln("-mrvl", "-MMD", "-c", "main.d")
        self.assertTrue((self.work / "main.o").exists())
        self.assertFalse((self.work / "main.d.d").exists())
        self.assertEqual(rule_of((self.work / "main.deps").read_text()),
                         (["main.o"], self.USER_MODULES))

    def test_md_lists_the_system_imports_too(self):
        self.kiln("-mrvl", "-MD", "-c", "other.d", "-o", "out.o")
        targets, prerequisites = rule_of((self.work / "out.deps").read_text())
        self.assertEqual(targets, ["out.o"])
        self.assertEqual(prerequisites[0], "other.d")
        self.assertTrue(any(p.endswith("/kiln/libc.d") for p in prerequisites), prerequisites)
        self.assertTrue(any(p.endswith("/object.d") for p in prerequisites), prerequisites)

    def test_mf_and_mp_name_the_file_and_add_phony_targets(self):
        (self.work / "obj").mkdir()
        self.kiln("-mrvl", "-MMD", "-MP", "-MF", "dep.txt", "-c", "main.d", "-o", "obj/main.o")
        text = (self.work / "dep.txt").read_text()
        self.assertEqual(rule_of(text), (["obj/main.o"], self.USER_MODULES))
        self.assertIn("\n\nutil.d:\n", text)
        self.assertIn("\n\nconsts.d:\n", text)
        self.assertNotIn("\nmain.d:", text)
        self.assertTrue((self.work / "obj" / "main.o").exists())
        self.assertFalse((self.work / "obj" / "main.deps").exists())

    def test_ds_own_dependency_options_name_the_object(self):
        (self.work / "obj").mkdir()
        self.kiln("-mrvl", "-c", "-fmake-mdeps=user.mk", "main.d", "-o", "obj/main.o")
        self.assertEqual(rule_of((self.work / "user.mk").read_text()),
                         (["obj/main.o"], self.USER_MODULES))
        self.kiln("-mrvl", "-c", "-fmake-deps=all.mk", "main.d", "-o", "obj/main.o")
        targets, prerequisites = rule_of((self.work / "all.mk").read_text())
        self.assertEqual(targets, ["obj/main.o"])
        self.assertTrue(any(p.endswith("/object.d") for p in prerequisites), prerequisites)

    def test_m_and_mm_only_write_the_rule(self):
        cases = (
            (("-MM",), ["main.o"], False),
            (("-M",), ["main.o"], True),
            (("-MM", "-MG"), ["main.o"], False),
            (("-MM", "-MT", "all", "-MQ", "a$b"), ["a$$b", "all"], False),
            # ldc2 takes -function-sections once; the board gives it too.
            (("-MM", "-ffunction-sections"), ["main.o"], False),
        )
        for options, targets, system in cases:
            with self.subTest(options=options):
                result = self.kiln("-mrvl", *options, "main.d")
                got_targets, prerequisites = rule_of(result.stdout)
                self.assertEqual(got_targets, targets)
                self.assertEqual(prerequisites[:1], ["main.d"])
                self.assertEqual(any(p.endswith("/object.d") for p in prerequisites), system)
                self.assertEqual(sorted(os.listdir(self.work)), sorted(PROJECT))

    def test_mm_with_o_writes_the_rule_to_that_file(self):
        self.kiln("-mrvl", "-MM", "main.d", "-o", "rule.mk")
        self.assertEqual(rule_of((self.work / "rule.mk").read_text()),
                         (["main.o"], self.USER_MODULES))

    def test_names_that_make_quotes_are_read_back_unquoted(self):
        # ldc2 writes a blank, "#" and "$" quoted for make; the user's
        # modules are still told from the system's, and the inputs from
        # the imported modules, by their real names.
        self.write("src dir/app.d", "module app;\nimport lib;\nint f() { return lib.v; }\n")
        self.write("in c#$/lib.d", "module lib;\nint v;\n")
        imports = str(self.work / "in c#$")
        self.kiln("-mrvl", "-MMD", "-MP", f"-I{imports}", "-c", "src dir/app.d",
                  "-o", "src dir/app.o")
        quoted = imports.replace(" ", "\\ ").replace("#", "\\#").replace("$", "$$")
        self.assertEqual((self.work / "src dir" / "app.deps").read_text(),
                         f"src\\ dir/app.o: \\\n  src\\ dir/app.d \\\n  {quoted}/lib.d\n"
                         f"\n{quoted}/lib.d:\n")

    def test_a_failed_compile_writes_no_dependency_file(self):
        self.write("broken.d", "module broken;\nimport util;\nint f() { return nothing; }\n")
        self.kiln("-mrvl", "-MMD", "-c", "broken.d", expect=1)
        self.assertFalse((self.work / "broken.deps").exists())


class DefaultNameGuardTest(KitTestCase):
    def test_a_c_dependency_file_never_replaces_the_d_module_beside_it(self):
        module = "module x;\nint v;\n"
        self.write("x.d", module)
        self.write("x.c", "int f(void) { return 0; }\n")
        result = self.kiln("-mrvl", "-MMD", "-c", "x.c", expect=1)
        self.assertIn("kiln: error: the dependency file of 'x.c' would overwrite 'x.d', which is"
                      " not a dependency file; name the dependency file with -MF", result.stderr)
        self.assertEqual((self.work / "x.d").read_text(), module)
        self.assertFalse((self.work / "x.o").exists())
        # With -MF the same compile goes ahead.
        self.kiln("-mrvl", "-MMD", "-MF", "x.dep", "-c", "x.c")
        self.assertEqual((self.work / "x.d").read_text(), module)
        self.assertEqual(rule_of((self.work / "x.dep").read_text()), (["x.o"], ["x.c"]))

    def test_a_dependency_file_of_an_earlier_build_is_replaced(self):
        self.write("x.c", "int f(void) { return 0; }\n")
        self.write("x.d", "x.o: x.c old.h\n\nold.h:\n")
        self.kiln("-mrvl", "-MMD", "-c", "x.c")
        self.assertEqual(rule_of((self.work / "x.d").read_text()), (["x.o"], ["x.c"]))


@requires_ldc2
@unittest.skipUnless(MAKE, "make is not installed")
class MakeProjectTest(ProjectTestCase):
    def make(self, *args, expect=0):
        result = self.run_program([MAKE, "-j8", *args])
        self.assertEqual(result.returncode, expect, result.describe())
        return result

    def test_make_rebuilds_exactly_what_a_change_reaches(self):
        self.write_project()
        self.write("Makefile", MAKEFILE.format(kiln=self.kiln_path,
                                               d_objects=" ".join(D_OBJECTS),
                                               c_objects=" ".join(C_OBJECTS)))
        self.make()
        self.assert_program_runs()
        self.assertEqual(os.listdir(self.tmpdir), [])
        self.assertIn("is up to date", self.make().stdout)
        self.make("-q")

        self.assertEqual(self.rebuilt_by(self.make, "common.h"), {"a.o", "c.o"})
        self.assertEqual(self.rebuilt_by(self.make, "other.h"), {"b.o"})
        self.assertEqual(self.rebuilt_by(self.make, "consts.d"),
                         {"consts.o", "util.o", "main.o"})
        self.assertEqual(self.rebuilt_by(self.make, "util.d"), {"util.o", "main.o"})
        self.assertEqual(self.rebuilt_by(self.make, "other.d"), {"other.o"})
        self.make("-q")

        # A changed module reaches the program through its importers.
        self.write("consts.d", "module consts;\nenum factor = 3;\n")
        self.touch("consts.d")
        self.make()
        self.assert_program_runs(PROJECT_STATUS + 3)


@requires_ldc2
@unittest.skipUnless(NINJA, "ninja is not installed")
class NinjaProjectTest(ProjectTestCase):
    def ninja(self, *args):
        return self.assert_succeeds([NINJA, *args])

    def test_ninja_depfiles_of_c_and_d_rebuild_exactly(self):
        self.write_project()
        builds = [f"build {o}: dc {o[:-2]}.d" for o in D_OBJECTS]
        builds += [f"build {o}: cc {o[:-2]}.c" for o in C_OBJECTS]
        self.write("build.ninja", NINJA_FILE.format(
            kiln=self.kiln_path, builds="\n".join(builds),
            objects=" ".join((*D_OBJECTS, *C_OBJECTS))))
        self.ninja()
        self.assert_program_runs()
        self.assertIn("no work to do", self.ninja("-n").stdout)

        self.assertEqual(self.rebuilt_by(self.ninja, "common.h"), {"a.o", "c.o"})
        self.assertEqual(self.rebuilt_by(self.ninja, "consts.d"),
                         {"consts.o", "util.o", "main.o"})
        self.assertEqual(self.rebuilt_by(self.ninja, "util.d"), {"util.o", "main.o"})
        self.assertIn("no work to do", self.ninja("-n").stdout)
        # Ninja reads each object's dependency file where the rule names it.
        objects = sorted(n for n in os.listdir(self.work) if n.endswith(".o"))
        self.assertEqual(sorted(n for n in os.listdir(self.work) if n.endswith(".dep")),
                         [f"{n}.dep" for n in objects])


if __name__ == "__main__":
    unittest.main()
