"""What build tools send and do through the kit: the C and C++ dialects that
CMake and Meson ask for (through a CMake project for each standard, built
and run under qemu-ppc), the D runtime-linking options of Meson, the same
object from a direct and from a preprocessed compile, ccache and distcc
(with a real distccd on 127.0.0.1)."""

import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from kit_support import ElfHeader, KitTestCase, requires_ldc2

CMAKE = shutil.which("cmake")
NINJA = shutil.which("ninja")
CCACHE = shutil.which("ccache")
DISTCC = shutil.which("distcc")
DISTCCD = shutil.which("distccd")
DIALECTS_PROJECT = Path(__file__).resolve().parent / "cmake-dialects"

C_SOURCE = "int scaled(int x) { return x * 3; }\nint table[4] = {1, 2, 3, 4};\n"
CXX_SOURCE = ("struct counter { int n; int next() { return ++n; } };\n"
              "int step(counter &c) { return c.next(); }\n")
D_SOURCE = "module lone;\nextern (C) int lone_value() { return 7; }\n"

# -std= values with the dialect they must give: __STDC_VERSION__ (0 for
# none) or __cplusplus, and whether GNU extensions are off (__STRICT_ANSI__).
C_DIALECTS = (
    ("c89", 0, 1), ("c90", 0, 1), ("iso9899:1990", 0, 1), ("iso9899:199409", 199409, 1),
    ("c99", 199901, 1), ("iso9899:1999", 199901, 1), ("c11", 201112, 1), ("c1x", 201112, 1),
    ("iso9899:2011", 201112, 1), ("c17", 201710, 1), ("c18", 201710, 1), ("c2x", 202000, 1),
    ("gnu89", 0, 0), ("gnu90", 0, 0), ("gnu99", 199901, 0), ("gnu11", 201112, 0),
    ("gnu1x", 201112, 0), ("gnu17", 201710, 0), ("gnu18", 201710, 0), ("gnu2x", 202000, 0),
    # The table's own spellings of the GNU dialects.
    ("qor89", 0, 0), ("qor90", 0, 0), ("qor99", 199901, 0), ("qor9x", 199901, 0),
    ("qor11", 201112, 0), ("qor1x", 201112, 0),
)
CXX_DIALECTS = (
    ("c++98", 199711, 1), ("c++03", 199711, 1), ("c++11", 201103, 1), ("c++0x", 201103, 1),
    ("c++14", 201402, 1), ("c++1y", 201402, 1), ("c++17", 201703, 1), ("c++1z", 201703, 1),
    ("c++20", 202002, 1), ("c++2a", 202002, 1), ("c++2b", 202101, 1),
    ("gnu++98", 199711, 0), ("gnu++11", 201103, 0), ("gnu++0x", 201103, 0),
    ("gnu++14", 201402, 0), ("gnu++1y", 201402, 0), ("gnu++17", 201703, 0),
    ("gnu++1z", 201703, 0), ("gnu++20", 202002, 0), ("gnu++2a", 202002, 0),
    ("gnu++2b", 202101, 0),
    ("qor++98", 199711, 0), ("qor++03", 199711, 0), ("qor++11", 201103, 0),
    ("qor++0x", 201103, 0), ("qor++1y", 201402, 0),
)
DIALECT_CHECK = """\
#ifdef {macro}
#define VERSION {macro}
#else
#define VERSION 0L
#endif
#if VERSION != {version}L
#error wrong dialect version
#endif
#if defined(__STRICT_ANSI__) != {strict}
#error wrong extensions
#endif
"""


class DialectTest(KitTestCase):
    def test_every_dialect_that_build_tools_ask_for_reaches_clang(self):
        for suffix, macro, dialects in ((".c", "__STDC_VERSION__", C_DIALECTS),
                                        (".cc", "__cplusplus", CXX_DIALECTS)):
            for std, version, strict in dialects:
                with self.subTest(std=std):
                    source = self.write(f"check{suffix}", DIALECT_CHECK.format(
                        macro=macro, version=version, strict=strict))
                    self.kiln("-mrvl", "-fsyntax-only", f"-std={std}", source.name)


@unittest.skipUnless(CMAKE and NINJA, "cmake or ninja is not installed")
class CMakeDialectsTest(KitTestCase):
    # One configure for each C standard, with a C++ standard beside it.
    STANDARDS = (("90", "98"), ("99", "11"), ("11", "14"), ("17", "17"), ("", "20"))

    def test_each_standard_with_and_without_extensions_builds_and_runs(self):
        for c_standard, cxx_standard in self.STANDARDS:
            with self.subTest(c=c_standard, cxx=cxx_standard):
                build = self.base / f"build-{c_standard}-{cxx_standard}"
                settings = [f"-DCMAKE_TOOLCHAIN_FILE={self.kit}/share/kiln/powerpc-eabi.cmake",
                            f"-DDIALECT_C={c_standard}", f"-DDIALECT_CXX={cxx_standard}",
                            "-DCMAKE_COLOR_DIAGNOSTICS=ON"]
                self.assert_succeeds([CMAKE, "-S", DIALECTS_PROJECT, "-B", build, "-G", "Ninja",
                                      *settings], timeout=120)
                self.assert_succeeds([CMAKE, "--build", build], timeout=120)
                # Each program checks its dialect (CMake leaves out the flag
                # where it is clang's default).
                for language, standard in (("c", c_standard), ("cxx", cxx_standard)):
                    for extensions in ("ON", "OFF") if standard else ():
                        self.assert_runs(build / f"{language}_{extensions}", "")
        self.assertEqual(os.listdir(self.tmpdir), [])


@requires_ldc2
class DRuntimeLinkingTest(KitTestCase):
    def test_the_static_runtime_links_and_the_shared_one_is_refused_at_the_link(self):
        self.write("main.d", "extern (C) int main() { return 3; }\n")
        self.kiln("-mrvl", "-c", "-shared-libphobos", "main.d")
        self.kiln("-mrvl", "-c", "-static-libphobos", "main.d", "-o", "static.o")
        self.kiln("-mrvl", "-static-libphobos", "main.d", "-o", "static.elf")
        self.assert_runs(self.work / "static.elf", "", status=3)
        result = self.kiln("-mrvl", "-shared-libphobos", "main.d", "-o", "shared.elf",
                           expect=1)
        self.assertIn("kiln: error: -shared-libphobos is not supported: the board links the"
                      " D runtime statically", result.stderr)
        self.assertFalse((self.work / "shared.elf").exists())


class SameCodeTest(KitTestCase):
    """The board's code-generation options reach the compiler proper on
    every road, so that a preprocessed compile makes the same object."""

    def objects(self, source, preprocessed_suffix, board):
        options = [board] if board else []
        self.kiln(*options, "-O2", "-c", source, "-o", "direct.o")
        self.kiln(*options, "-O2", "-c", "-save-temps", source, "-o", "saved.o")
        self.kiln(*options, "-O2", "-c", "-no-integrated-cpp", source, "-o", "separate.o")
        self.kiln(*options, "-O2", "-E", source, "-o", f"pre{preprocessed_suffix}")
        self.kiln(*options, "-O2", "-c", f"pre{preprocessed_suffix}", "-o", "from-pre.o")
        return {name: (self.work / name).read_bytes()
                for name in ("direct.o", "saved.o", "separate.o", "from-pre.o")}

    def test_direct_save_temps_separate_and_preprocessed_compiles_agree(self):
        self.write("unit.c", C_SOURCE)
        self.write("unit.cc", CXX_SOURCE)
        for source, suffix, section in (("unit.c", ".i", b".text.scaled"),
                                        ("unit.cc", ".ii", b".text._Z4stepR7counter")):
            for board in ("-mrvl", "-mpux", "-mgcn", None):
                with self.subTest(source=source, board=board):
                    objects = self.objects(source, suffix, board)
                    direct = objects["direct.o"]
                    for name, data in objects.items():
                        self.assertEqual(data, direct, f"{name} differs from direct.o")
                    # The console boards compile into sections of their own.
                    self.assertEqual(section in direct, board is not None)


@unittest.skipUnless(CCACHE, "ccache is not installed")
class CcacheTest(KitTestCase):
    def ccache(self, compiler_type, *args):
        env = {"CCACHE_DIR": str(self.base / f"cache-{compiler_type}"),
               "CCACHE_LOGFILE": str(self.base / f"ccache-{compiler_type}.log"),
               "CCACHE_TEMPDIR": str(self.base / "ccache-tmp")}
        if compiler_type != "detected":
            env["CCACHE_COMPILERTYPE"] = compiler_type
        self.assert_succeeds([CCACHE, self.kiln_path, *args], env=env)
        return (self.base / f"ccache-{compiler_type}.log").read_text()

    def test_a_second_compile_hits_and_a_miss_compiles_once(self):
        self.write("unit.c", C_SOURCE)
        self.write("unit.cc", CXX_SOURCE)
        # ccache's clang type adds -fcolor-diagnostics to every compile; the
        # other colour spelling, which ccache's remaining compiler family
        # adds, is given by hand.
        for compiler_type, colour in (("detected", ()), ("clang", ()),
                                      ("detected", ("-fdiagnostics-color",))):
            with self.subTest(compiler_type=compiler_type, colour=colour):
                for source in ("unit.c", "unit.cc"):
                    log = self.ccache(compiler_type, "-mrvl", "-O2", *colour, "-c", source)
                    self.assertIn("Result: cache_miss", log)
                    compiles = [line for line in log.splitlines()
                                if "Executing" in line and " -c " in line]
                    self.assertEqual(len(compiles), 1, "\n".join(compiles))
                    first = (self.work / "unit.o").read_bytes()
                    (self.work / "unit.o").unlink()
                    log = self.ccache(compiler_type, "-mrvl", "-O2", *colour, "-c", source)
                    self.assertIn("Result: direct_cache_hit", log.split("Command line:")[-1])
                    self.assertEqual((self.work / "unit.o").read_bytes(), first)
                    (self.base / f"ccache-{compiler_type}.log").unlink()

    @requires_ldc2
    def test_d_falls_back_to_a_direct_compile(self):
        self.write("lone.d", D_SOURCE)
        log = self.ccache("detected", "-mrvl", "-O2", "-c", "lone.d")
        self.assertIn("falling back to running the real compiler", log)
        self.assert_powerpc(self.work / "lone.o", ElfHeader.RELOCATABLE)


@unittest.skipUnless(DISTCC and DISTCCD, "distcc is not installed")
class DistccTest(KitTestCase):
    def setUp(self):
        super().setUp()
        # The daemon may run as its own user: its log and its temporary
        # files go to a directory that user can write.
        self.server_dir = Path(tempfile.mkdtemp(prefix="kiln-distccd-"))
        self.addCleanup(shutil.rmtree, self.server_dir, True)
        os.chmod(self.server_dir, 0o777)
        (self.server_dir / "tmp").mkdir(mode=0o777)
        os.chmod(self.server_dir / "tmp", 0o777)
        self.log = self.server_dir / "distccd.log"
        self.log.touch()
        os.chmod(self.log, 0o666)
        commands = self.server_dir / "commands"
        commands.write_text(f"{self.kiln_path}\n")
        os.chmod(commands, 0o644)
        self.port = free_port()
        self.daemon = subprocess.Popen(
            [DISTCCD, "--daemon", "--no-detach", "--listen", "127.0.0.1", "--allow",
             "127.0.0.1", "--port", str(self.port), "--jobs", "2", "--log-level", "info",
             f"--log-file={self.log}"],
            env={"PATH": f"{self.kit}/bin:/usr/bin:/bin", "DISTCC_CMDLIST": str(commands),
                 "TMPDIR": str(self.server_dir / "tmp"), "LC_ALL": "C"},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop_daemon)
        (self.base / "distcc").mkdir()
        wait_for_port(self.port)

    def stop_daemon(self):
        self.daemon.terminate()
        try:
            self.daemon.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.daemon.kill()
            self.daemon.wait()

    def distcc(self, *args):
        env = {"PATH": f"{self.kit}/bin:/usr/bin:/bin", "DISTCC_HOSTS": f"127.0.0.1:{self.port}",
               "DISTCC_FALLBACK": "0", "DISTCC_DIR": str(self.base / "distcc")}
        return self.assert_succeeds([DISTCC, "kiln", *args], env=env)

    def test_c_compiles_on_the_server_into_the_local_object(self):
        self.write("unit.c", C_SOURCE)
        self.distcc("-mrvl", "-O2", "-c", "unit.c", "-o", "remote.o")
        self.kiln("-mrvl", "-O2", "-c", "unit.c", "-o", "local.o")
        self.assertEqual((self.work / "remote.o").read_bytes(),
                         (self.work / "local.o").read_bytes())
        self.assertRegex(self.server_log(), r"COMPILE_OK.* unit\.c")

    @requires_ldc2
    def test_d_compiles_locally(self):
        self.write("lone.d", D_SOURCE)
        self.distcc("-mrvl", "-O2", "-c", "lone.d", "-o", "lone.o")
        self.assert_powerpc(self.work / "lone.o", ElfHeader.RELOCATABLE)
        self.assertNotIn("lone.d", self.log.read_text())

    def server_log(self):
        # The daemon writes its job summary after it answers the client.
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and "COMPILE" not in self.log.read_text():
            time.sleep(0.05)
        return self.log.read_text()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.05)
    raise AssertionError(f"distccd did not listen on 127.0.0.1:{port}")


if __name__ == "__main__":
    unittest.main()
