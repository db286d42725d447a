"""What the end-to-end tests share: the demo kit that the build made, a
private work directory and TMPDIR for every test, running the kit's kiln
and running PowerPC programs under qemu-ppc.

The kit comes from the environment: KILN_KIT names its directory (ctest
sets it), or KILN_KIT_MISSING says why the build could not make it; the
tests then skip with that reason. Tests that need ldc2 or qemu-ppc skip
when that package is not installed. Set KILN_KEEP_TREES=1 to keep the work
directories for inspection.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from dataclasses import dataclass
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("KILN_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLE_DIR = SOURCE_DIR / "examples" / "hello"
EXAMPLE_SOURCES = ("main.d", "sieve.d", "board.c")
# The example exits with the number of primes below 1000.
EXAMPLE_STATUS = 168
EXAMPLE_FIGURES = "  primes below 1000         168\n  their sum               76127\n"

QEMU = shutil.which("qemu-ppc")
LDC2 = shutil.which("ldc2")
requires_qemu = unittest.skipUnless(QEMU, "qemu-ppc (package qemu-user) is not installed")
requires_ldc2 = unittest.skipUnless(LDC2, "ldc2 (package ldc) is not installed")

# Variables passed on from the test's own environment (sanitizer settings).
_PASSED_THROUGH = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


def kit_dir():
    """The kit's directory; raises SkipTest when the build could not make it."""
    missing = os.environ.get("KILN_KIT_MISSING")
    if missing:
        raise unittest.SkipTest(f"no demo kit: {missing}")
    path = os.environ.get("KILN_KIT")
    if not path:
        raise RuntimeError("KILN_KIT is not set; run the end-to-end tests through ctest")
    if not (Path(path) / "bin" / "kiln").is_file():
        raise RuntimeError(f"KILN_KIT={path} holds no kit; build the target e2e-kit first")
    return Path(path)


@dataclass
class Run:
    """What one program run left: arguments, exit status (negative: the
    signal that ended it), standard output and error."""

    args: list
    returncode: int
    stdout: str
    stderr: str

    def describe(self):
        return (f"{' '.join(map(str, self.args))}\nexit status {self.returncode}\n"
                f"stdout:\n{self.stdout}\nstderr:\n{self.stderr}")


@dataclass
class ElfHeader:
    """The fields of an ELF file's header that the tests check."""

    is_32_bit: bool
    big_endian: bool
    type: int      # 1 relocatable, 2 executable
    machine: int   # 20: PowerPC
    entry: int

    RELOCATABLE = 1
    EXECUTABLE = 2
    POWERPC = 20

    @classmethod
    def read(cls, path):
        data = Path(path).read_bytes()[:52]
        if data[:4] != b"\x7fELF":
            raise AssertionError(f"{path} is not an ELF file")
        order = ">" if data[5] == 2 else "<"
        file_type, machine, _, entry = struct.unpack(order + "HHII", data[16:28])
        return cls(is_32_bit=data[4] == 1, big_endian=data[5] == 2, type=file_type,
                   machine=machine, entry=entry)


class KitTestCase(unittest.TestCase):
    """A test with the kit, a private work directory (self.work) and a
    private TMPDIR (self.tmpdir), which must be empty after every kiln run."""

    @classmethod
    def setUpClass(cls):
        cls.kit = kit_dir()
        cls.kiln_path = cls.kit / "bin" / "kiln"

    def setUp(self):
        self.base = Path(tempfile.mkdtemp(prefix="kiln-e2e-"))
        self.work = self.base / "work"
        self.tmpdir = self.base / "tmp"
        self.work.mkdir()
        self.tmpdir.mkdir()
        self.addCleanup(self._remove_base)

    def _remove_base(self):
        if os.environ.get("KILN_KEEP_TREES"):
            print(f"kept {self.base}", file=sys.stderr)
        else:
            shutil.rmtree(self.base, ignore_errors=True)

    def environment(self, env=None):
        result = {"PATH": "/usr/bin:/bin", "TMPDIR": str(self.tmpdir), "LC_ALL": "C",
                  "HOME": str(self.base)}
        for name in _PASSED_THROUGH:
            if name in os.environ:
                result[name] = os.environ[name]
        result.update(env or {})
        return result

    def run_program(self, args, cwd=None, env=None, timeout=60):
        completed = subprocess.run([str(a) for a in args], cwd=str(cwd or self.work),
                                   env=self.environment(env), capture_output=True,
                                   timeout=timeout, errors="replace")
        return Run(args=list(args), returncode=completed.returncode,
                   stdout=completed.stdout, stderr=completed.stderr)

    def assert_succeeds(self, args, cwd=None, env=None, timeout=60):
        """Runs a program as run_program does; it must exit with 0."""
        result = self.run_program(args, cwd=cwd, env=env, timeout=timeout)
        self.assertEqual(result.returncode, 0, result.describe())
        return result

    def kiln(self, *args, cwd=None, env=None, expect=0):
        """Runs the kit's kiln in the work directory (or `cwd`). With an
        `expect`ed status (None: any) the status is checked; in any case no
        temporary file may stay behind."""
        result = self.run_program([self.kiln_path, *args], cwd=cwd, env=env)
        if expect is not None:
            self.assertEqual(result.returncode, expect, result.describe())
        self.assertEqual(sorted(os.listdir(self.tmpdir)), [],
                         f"temporary files left by {result.describe()}")
        return result

    def qemu(self, program, *args, cwd=None):
        """Runs a linked PowerPC program under the emulator."""
        if not QEMU:
            self.skipTest("qemu-ppc (package qemu-user) is not installed")
        return self.run_program([QEMU, program, *args], cwd=cwd)

    def write(self, name, text):
        path = self.work / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path

    def copy_example(self, directory=None):
        """Copies the example's sources into `directory` (default: the work
        directory) and returns it."""
        target = Path(directory or self.work)
        target.mkdir(parents=True, exist_ok=True)
        for name in EXAMPLE_SOURCES:
            shutil.copy(EXAMPLE_DIR / name, target / name)
        return target

    def start_file(self, name):
        """The path of a start file of the kit, as the driver finds it."""
        return self.kiln(f"-print-file-name={name}").stdout.strip()

    def assert_runs(self, program, stdout, status=0, args=(), cwd=None):
        """Runs a program under the emulator and checks what it writes and
        its exit status."""
        result = self.qemu(program, *args, cwd=cwd)
        self.assertEqual((result.returncode, result.stdout), (status, stdout),
                         result.describe())
        return result

    def assert_powerpc(self, path, file_type):
        header = ElfHeader.read(path)
        self.assertEqual((header.is_32_bit, header.big_endian, header.machine, header.type),
                         (True, True, ElfHeader.POWERPC, file_type), path)
        return header


def example_output(board_c, board_d):
    """What the example writes, for the board names that its C and its D
    side report."""
    return (f"Hello from Kiln on the {board_c} board (D was built for: {board_d})\n"
            + EXAMPLE_FIGURES)


# What the example writes for the Wii-class board (-mrvl).
WII_OUTPUT = example_output("Wii-class (HW_RVL)", "Wii-class")
