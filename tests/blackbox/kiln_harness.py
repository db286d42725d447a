"""Private Kiln installations for black-box tests.

A KilnTree is a temporary directory P laid out as an installed toolchain:

    P/bin/kiln                                   a copy of the built driver
    P/libexec/kiln/powerpc-eabi/4.8.2/PROGRAM    compd, compc, compcxx, compobjc,
                                                 complto, ltodrive and the
                                                 linker plugin (an empty file)
    P/powerpc-eabi/bin/PROGRAM                   as, ld, objcopy
    P/lib/kiln/powerpc-eabi/4.8.2/               start files and linker scripts
    P/tmp/                                       the private TMPDIR
    P/work/                                      the default working directory
    P/path/                                      the only PATH directory (empty)

Every program is a copy of fake-tool, which appends one JSON line per run to
P/fake-tool.log. run() starts P/bin/kiln in a clean environment and returns a
Result whose commands() are the runs of the fake programs, parsed;
run_on_terminal() does the same with standard error on a pseudo-terminal.

The built programs come from the environment: KILN_BIN (the driver) and
KILN_FAKE_TOOL (fake-tool); KILN_LINKER_PLUGIN names the plugin file.
Set KILN_KEEP_TREES=1 to keep the trees for inspection.

The module also holds what many tests expect of the driver: the message for
a run without inputs, the one for an unknown option, and the form of its
temporary file names.
"""

import json
import os
import pty
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

TARGET = "powerpc-eabi"
VERSION = "4.8.2"

# Programs installed in the libexec directory, and in the target's bin directory.
LIBEXEC_PROGRAMS = ("compd", "compc", "compcxx", "compobjc", "complto", "ltodrive")
TOOL_PROGRAMS = ("as", "ld", "objcopy")
LINKER_PLUGIN = os.environ.get("KILN_LINKER_PLUGIN", "libltoplug.so")

# Variables passed on from the test's own environment (sanitizer settings).
_PASSED_THROUGH = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")

NO_INPUT = "kiln: fatal error: no input files\ncompilation terminated.\n"

# The end of a temporary file name: "/cc", six characters, and the suffix
# (group 1).
TEMP_NAME = re.compile(r"/cc[A-Za-z0-9]{6}(\.[A-Za-z0-9.]*)?$")


def unrecognized(option, meant=None):
    """The error for an unknown option, with the spelling suggested for it
    when `meant` is given."""
    line = f"kiln: error: unrecognized command line option '{option}'"
    return line + (f"; did you mean '{meant}'?\n" if meant else "\n")


def built_program(variable):
    """The path of a built program named by an environment variable."""
    path = os.environ.get(variable)
    if not path:
        raise RuntimeError(f"{variable} is not set; run the black-box tests through ctest")
    if not os.path.isfile(path):
        raise RuntimeError(f"{variable}={path} does not exist; build it first")
    return Path(path)


def _from_log(text):
    """fake-tool writes each byte of 0x80 and above as the character of that
    code point; this turns such text back into the str that Python would have
    made of the original bytes."""
    return os.fsdecode(text.encode("latin-1"))


_WHITE_SPACE = " \t\n\v\f\r"


def parse_response_file(text):
    """The arguments of a response-file text, read by the driver's rules:
    white space separates, a backslash makes the next character literal,
    single and double quotes enclose literal text, touching pieces join. An
    empty or white-space-only text holds no argument."""
    args = []
    current = None
    quote = None
    escaped = False
    for c in text:
        if escaped:
            escaped = False
            current = (current or "") + c
        elif c == "\\":
            escaped = True
            current = current or ""
        elif quote:
            if c == quote:
                quote = None
            else:
                current += c
        elif c in "'\"":
            quote = c
            current = current or ""
        elif c in _WHITE_SPACE:
            if current is not None:
                args.append(current)
                current = None
        else:
            current = (current or "") + c
    if current is not None:
        args.append(current)
    return args


@dataclass
class Command:
    """One run of a fake program, as it logged itself."""

    program: str
    argv: list
    env: dict
    stdin: str = None
    response_files: dict = field(default_factory=dict)
    # The file named by a COLLECT_KILN_OPTIONS of the form "@FILE" (whose
    # text env then holds), or None.
    collect_kiln_options_file: str = None

    @classmethod
    def from_log_line(cls, line):
        record = json.loads(line)
        decode = _from_log
        return cls(
            program=decode(record["program"]),
            argv=[decode(a) for a in record["argv"]],
            env={decode(k): None if v is None else decode(v) for k, v in record["env"].items()},
            stdin=None if "stdin" not in record else decode(record["stdin"]),
            response_files={decode(k): decode(v)
                            for k, v in record.get("response_files", {}).items()},
            collect_kiln_options_file=(decode(record["collect_kiln_options_file"])
                                       if "collect_kiln_options_file" in record else None),
        )

    @property
    def args(self):
        """The arguments after the program name."""
        return self.argv[1:]

    def expanded_args(self):
        """The arguments with every "@FILE" whose content was logged replaced
        by the arguments of that file."""
        expanded = []
        for arg in self.args:
            if arg in self.response_files:
                expanded.extend(parse_response_file(self.response_files[arg]))
            else:
                expanded.append(arg)
        return expanded

    def output(self):
        """The file named by the last -o option, or None."""
        found = None
        args = self.expanded_args()
        for i, arg in enumerate(args):
            if arg == "-o" and i + 1 < len(args):
                found = args[i + 1]
            elif arg.startswith("-o") and len(arg) > 2:
                found = arg[2:]
        return found


@dataclass
class Result:
    """What one run left: its arguments, exit status (negative: the signal
    that ended it), standard output and error, and the fake programs' runs."""

    args: list
    returncode: int
    stdout: str
    stderr: str
    log: list

    def commands(self, program=None):
        """The runs of fake programs in the order they logged themselves,
        only those of `program` when given."""
        return [c for c in self.log if program is None or c.program == program]

    def programs(self):
        return [c.program for c in self.log]

    def echoed(self):
        """The commands that -### wrote on standard error, each a list of
        words (without the " |" that joins a pipe's commands)."""
        return [shlex.split(line.removesuffix(" |")) for line in self.stderr.splitlines()
                if line.startswith(" ")]


def is_running(pid):
    """Whether `pid` is a live process (not a zombie)."""
    try:
        with open(f"/proc/{pid}/stat") as stat_file:
            return stat_file.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False



_END_OF_OUTPUT = b"\x00kiln-harness-end\x00"


def _read_terminal(master, slave, process, timeout):
    """What the process wrote to the terminal whose ends are MASTER and
    SLAVE. The harness keeps its own SLAVE open, so the terminal never closes
    under the reader; once the process has exited, the harness writes a
    marker through SLAVE, and the terminal hands on bytes in order, so
    everything before the marker is what the process wrote."""
    received = b""
    deadline = time.monotonic() + timeout
    while process.poll() is None:
        if time.monotonic() > deadline:
            raise subprocess.TimeoutExpired(process.args, timeout)
        if select.select([master], [], [], 0.05)[0]:
            received += os.read(master, 4096)
    os.write(slave, _END_OF_OUTPUT)
    while _END_OF_OUTPUT not in received:
        received += os.read(master, 4096)
    return received[:received.index(_END_OF_OUTPUT)]


def _kill_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


class KilnTree:
    """A private installation of the driver with fake child programs.
    Use it as a context manager, or call cleanup() (e.g. with addCleanup)."""

    def __init__(self, programs=LIBEXEC_PROGRAMS, tools=TOOL_PROGRAMS, linker_plugin=True,
                 prefix_name=None):
        """`programs` go to the libexec directory, `tools` to the target's bin
        directory. `prefix_name` makes P a directory of that name inside the
        temporary directory (to give P a space, say)."""
        self.driver_source = built_program("KILN_BIN")
        self.fake_tool = built_program("KILN_FAKE_TOOL")
        self.base = Path(tempfile.mkdtemp(prefix="kiln-tree-"))
        self.prefix = self.base / prefix_name if prefix_name else self.base
        self.bin_dir = self.prefix / "bin"
        self.driver = self.bin_dir / "kiln"
        self.libexec_dir = self.prefix / "libexec" / "kiln" / TARGET / VERSION
        self.tool_bin_dir = self.prefix / TARGET / "bin"
        self.lib_dir = self.prefix / "lib" / "kiln" / TARGET / VERSION
        self.tmpdir = self.prefix / "tmp"
        self.work = self.prefix / "work"
        self.path_dir = self.prefix / "path"
        self.log_path = self.prefix / "fake-tool.log"
        for directory in (self.bin_dir, self.libexec_dir, self.tool_bin_dir, self.lib_dir,
                          self.tmpdir, self.work, self.path_dir):
            directory.mkdir(parents=True, exist_ok=True)
        shutil.copy2(self.driver_source, self.driver)
        for name in programs:
            self.add_program(name)
        for name in tools:
            self.add_program(name, self.tool_bin_dir)
        if linker_plugin:
            (self.libexec_dir / LINKER_PLUGIN).write_bytes(b"")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cleanup()

    def cleanup(self):
        if os.environ.get("KILN_KEEP_TREES"):
            print(f"kept Kiln tree {self.prefix}", file=sys.stderr)
        else:
            shutil.rmtree(self.base, ignore_errors=True)

    # --- Contents -------------------------------------------------------

    def add_program(self, name, directory=None):
        """Installs fake-tool as `name` in `directory` (default: the libexec
        directory; e.g. linkwrap) and returns its path."""
        path = Path(directory or self.libexec_dir) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(self.fake_tool, path)
        return path

    def remove_program(self, name):
        """Removes the program `name` from every directory of the tree."""
        for directory in (self.libexec_dir, self.tool_bin_dir, self.bin_dir, self.path_dir):
            (directory / name).unlink(missing_ok=True)

    def add_lib_file(self, name, content=""):
        """Puts a start file, linker script or library into the library
        directory (the name may have directories) and returns its path."""
        return self._write(self.lib_dir / name, content)

    def write(self, name, content=""):
        """Writes a file in the work directory and returns its path."""
        return self._write(self.work / name, content)

    @staticmethod
    def _write(path, content):
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, bytes):
            path.write_bytes(content)
        else:
            path.write_text(content)
        return path

    def temp_files(self):
        """The names left in the private TMPDIR, sorted."""
        return sorted(os.listdir(self.tmpdir))

    def files(self):
        """The files under the work directory, as sorted relative paths."""
        found = []
        for directory, _, names in os.walk(self.work):
            for name in names:
                found.append((Path(directory) / name).relative_to(self.work).as_posix())
        return sorted(found)

    # --- Running --------------------------------------------------------

    def environment(self, env=None):
        """The clean environment of a run, with `env` added (a value of None
        removes the variable)."""
        result = {
            "PATH": str(self.path_dir),
            "TMPDIR": str(self.tmpdir),
            "FAKE_TOOL_LOG": str(self.log_path),
            "LC_ALL": "C",
        }
        for name in _PASSED_THROUGH:
            if name in os.environ:
                result[name] = os.environ[name]
        for name, value in (env or {}).items():
            if value is None:
                result.pop(name, None)
            else:
                result[name] = value
        return result

    def start(self, args, env=None, cwd=None, stdin=None, program=None):
        """Starts the driver (or `program`) without waiting; finish() collects
        it. The process leads a process group of its own, and its standard
        streams are files, so that a child left behind by a killed driver can
        neither hold up the test nor outlive it."""
        self.log_path.unlink(missing_ok=True)
        argv = [str(program or self.driver)] + [str(a) for a in args]
        stdout, stderr = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        stdin_file = subprocess.DEVNULL
        if stdin is not None:
            stdin_file = tempfile.TemporaryFile()
            stdin_file.write(stdin.encode() if isinstance(stdin, str) else stdin)
            stdin_file.seek(0)
        try:
            process = subprocess.Popen(argv, env=self.environment(env), cwd=str(cwd or self.work),
                                       stdin=stdin_file, stdout=stdout, stderr=stderr,
                                       start_new_session=True)
        finally:
            if stdin is not None:
                stdin_file.close()
        process.kiln_args = argv
        process.kiln_streams = (stdout, stderr)
        return process

    def finish(self, process, timeout=120):
        """Waits for a process from start(), ends whatever it left running,
        and returns its Result."""
        try:
            process.wait(timeout=timeout)
        finally:
            _kill_group(process)
            process.wait()
        decoded = []
        for stream in process.kiln_streams:
            stream.seek(0)
            decoded.append(stream.read().decode("utf-8", errors="surrogateescape"))
            stream.close()
        return Result(args=process.kiln_args, returncode=process.returncode,
                      stdout=decoded[0], stderr=decoded[1], log=self.read_log())

    def run(self, args, env=None, cwd=None, stdin=None, timeout=120):
        """Runs P/bin/kiln with `args` and returns its Result."""
        return self.finish(self.start(args, env, cwd, stdin), timeout)

    def run_on_terminal(self, args, env=None, cwd=None, timeout=120):
        """Runs P/bin/kiln with its standard error on a pseudo-terminal (and
        standard output thrown away); the Result's stderr is what the
        terminal received, with the terminal's line ends turned back into
        the newlines that the driver wrote."""
        self.log_path.unlink(missing_ok=True)
        argv = [str(self.driver)] + [str(a) for a in args]
        master, slave = pty.openpty()
        try:
            process = subprocess.Popen(argv, env=self.environment(env), cwd=str(cwd or self.work),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=slave, start_new_session=True)
            try:
                received = _read_terminal(master, slave, process, timeout)
            finally:
                _kill_group(process)
                process.wait()
        finally:
            os.close(slave)
            os.close(master)
        text = received.decode("utf-8", errors="surrogateescape").replace("\r\n", "\n")
        return Result(args=argv, returncode=process.returncode, stdout="", stderr=text,
                      log=self.read_log())

    def run_program(self, program, args, env=None, cwd=None, stdin=None, timeout=120):
        """Runs another program (such as an installed fake one) the same way."""
        return self.finish(self.start(args, env, cwd, stdin, program=program), timeout)

    def read_log(self):
        """The runs logged since the last start()."""
        if not self.log_path.exists():
            return []
        with open(self.log_path, encoding="ascii") as log:
            return [Command.from_log_line(line) for line in log if line.strip()]
