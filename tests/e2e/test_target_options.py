"""Every option that Kiln's specs can hand the kit's compilers proper for
the target, on every board and on none: each target row of the option table
(with its "-mno-" form where the table allows one, and sample arguments for
the rows that take one) is expanded through `kiln -###` together with a C,
a C++ and a D source, and every word that it adds to a compc, compcxx or
compd command is one entry of the table below. Each entry is then compiled
for real: a mapped option reaches clang or ldc2 under its spelling there,
an option without effect reaches neither, and a refused option ends the
wrapper with its reason. The kit's README has the same table."""

import os
import re
import shlex
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from kit_support import SOURCE_DIR, KitTestCase, requires_ldc2

OPTION_TABLE = SOURCE_DIR / "options" / "options.tbl"
BOARDS = ("-mrvl", "-mpux", "-mvgc", "-mgcbios", "-mgcn", None)
COMPILERS = ("compc", "compcxx", "compd")

# Arguments tried for the target rows that take one; every such row of the
# table needs an entry.
SAMPLE_ARGUMENTS = {
    "-G": [["-G", "8"], ["-G0"]],
    "-malign-": ["natural", "power"],
    "-mblock-move-inline-limit=": ["64"],
    "-mcall-": ["sysv", "eabi", "sysv-eabi", "sysv-noeabi", "linux", "freebsd", "netbsd",
                "openbsd", "aixdesc", "i960-old"],
    "-mcpu=": ["750", "7400"],
    "-mdebug=": ["stack"],
    "-mfloat-gprs=": ["no", "yes"],
    "-mfpu=": ["dp_full", "sp_lite", "none"],
    "-minsert-sched-nops=": ["pad"],
    "-mlong-double-": ["64", "128"],
    "-mprioritize-restricted-insns=": ["1"],
    "-mrecip=": ["all"],
    "-msched-costly-dep=": ["all"],
    "-msdata=": ["default", "none", "eabi", "sysv", "data"],
    "-mtls-size=": ["16"],
    "-mtraceback=": ["full"],
    "-mtune=": ["750"],
    "-mveclibabi=": ["mass"],
}

# What each compiler makes of each word: None, accepted without effect (the
# word reaches neither clang nor ldc2); KEPT, handed to clang as it stands;
# a tuple, the words that the compiler gets instead; a Refused, the reason in
# the wrapper's message. Entries are (compc and compcxx, compd).
KEPT = "kept"


class Refused(str):
    pass


def feature(name, clang=None):
    """A CPU feature option: clang's own spelling (KEPT) or the LLVM
    features through -Xclang; ldc2's -mattr=."""
    def entry(sign):
        clang_words = KEPT if clang else tuple(
            word for part in name.split(",")
            for word in ("-Xclang", "-target-feature", "-Xclang", sign + part))
        return (clang_words, ("-mattr=" + ",".join(sign + part for part in name.split(",")),))
    return entry("+"), entry("-")


BIG_ENDIAN = Refused("the kit and its runtime are big-endian")
RELOCATED = Refused("the compilers cannot write code that a loader relocates")
FPU = Refused("the compilers write code for a full double-precision FPU")
LAYOUT = Refused("the compilers lay out structs the EABI's way")
STRUCT_RETURN = Refused("ldc2 returns every struct in memory")

EXPECTED = {}
for word in """-mno-pux -mads -myellowknife -mmvme -msim -mnewlib -mshlib
        -msecure-plt -mbss-plt -mno-secure-plt -mno-bss-plt -m32 -mbig -mbig-endian -meabi
        -mno-eabi -memb -mcall-sysv -mcall-eabi -mcall-sysv-eabi -mcall-sysv-noeabi
        -mcall-linux -mcall-freebsd -mcall-netbsd -mcall-openbsd -mno-relocatable
        -mno-relocatable-lib -mno-strict-align -mdouble-float -mfpu=dp_full -mfloat-gprs=no
        -malign-natural
        -mbit-align -mno-xl-compat -msdata -mno-sdata -msdata=default -msdata=none
        -msdata=eabi -msdata=sysv -msdata=data -G8 -G0
        -mabi=no-altivec -mabi=spe -mabi=no-spe -mabi=d32 -mabi=d64""".split():
    EXPECTED[word] = (None, None)
# Optimizations whose absence is correct code, AIX and 64-bit ABI choices,
# instructions that LLVM does not know, tuning: both polarities.
for name in """multiple string update toc full-toc minimal-toc fp-in-toc sum-in-toc regnames
        paired friz popcntb mfpgpr hard-dfp dlmzb mulhw prototype bit-word save-toc-indirect
        pointers-to-nested-functions single-pic-base vrsave gen-cell-microcode
        warn-cell-microcode warn-altivec-long sched-epilog sched-prolog sched-groups
        align-branch-targets always-hint tls-markers avoid-indexed-addresses
        vectorize-builtins allow-movmisalign allow-df-permute vsx-align-128
        vsx-scalar-double vsx-scalar-memory""".split():
    EXPECTED[f"-m{name}"] = EXPECTED[f"-mno-{name}"] = (None, None)
for word in """-mno-traceback -mtraceback=full -mdebug=stack -minsert-sched-nops=pad
        -msched-costly-dep=all -mprioritize-restricted-insns=1 -mblock-move-inline-limit=64
        -mtls-size=16 -mveclibabi=mass""".split():
    EXPECTED[word] = (None, None)
EXPECTED.update({
    # The boards: the C side gets their macros from the specs.
    "-mrvl": (None, ("-d-version=HW_RVL", "-d-version=wii", "-function-sections",
                     "-data-sections")),
    "-mgcn": (None, ("-d-version=gamecube", "-function-sections", "-data-sections")),
    "-mspe": (Refused("the compilers cannot use SPE beside the board's FPU"),) * 2,
    "-mno-recip": (("-mrecip=none",), None),
    "-m64": (Refused("the board is a 32-bit PowerPC"),) * 2,
    "-mlittle": (BIG_ENDIAN,) * 2,
    "-mlittle-endian": (BIG_ENDIAN,) * 2,
    "-mcall-i960-old": (BIG_ENDIAN,) * 2,
    "-mcall-aixdesc": (Refused("the board has no function descriptors"),) * 2,
    "-mrelocatable": (RELOCATED,) * 2,
    "-mrelocatable-lib": (RELOCATED,) * 2,
    "-mstrict-align": (Refused("the compilers may still access memory unaligned"),) * 2,
    "-mno-bit-align": (LAYOUT,) * 2,
    "-malign-power": (LAYOUT,) * 2,
    "-msingle-float": (FPU,) * 2,
    "-msimple-fpu": (FPU,) * 2,
    "-mxilinx-fpu": (FPU,) * 2,
    "-mfpu=sp_lite": (FPU,) * 2,
    "-mfloat-gprs=yes": (FPU,) * 2,
    "-mxl-compat": (Refused("the compilers do not avoid the Xilinx FPU's gaps"),) * 2,
    "-msoft-float": (Refused("the kit's runtime has no software floating point"),) * 2,
    "-mhard-float": (KEPT, ("-float-abi=hard",)),
    "-mcpu=750": (KEPT, ("-mcpu=750",)),
    "-mcpu=7400": (KEPT, ("-mcpu=7400",)),
    "-mtune=750": (KEPT, None),
    "-maix-struct-return": (KEPT, None),
    "-mno-svr4-struct-return": (("-maix-struct-return",), None),
    "-msvr4-struct-return": (KEPT, STRUCT_RETURN),
    "-mno-aix-struct-return": (("-msvr4-struct-return",), STRUCT_RETURN),
    "-mlong-double-64": (KEPT, None),
    "-mlong-double-128": (KEPT, None),
    "-mabi=ibmlongdouble": (KEPT, None),
    "-mabi=ieeelongdouble": (KEPT, None),
    "-mabi=altivec": (KEPT, None),
    "-mrecip": (KEPT, None),
    "-mrecip=all": (KEPT, None),
    # The aliases of -mfused-madd.
    "-ffp-contract=fast": (KEPT, ("-fp-contract=fast",)),
    "-ffp-contract=off": (KEPT, ("-fp-contract=off",)),
})
for option, llvm, clang in (("longcall", "longcall", True), ("altivec", "altivec", True),
                            ("vsx", "vsx", True), ("isel", "isel", True),
                            ("mfcrf", "mfocrf", True), ("popcntd", "popcntd", True),
                            ("fprnd", "fprnd", True), ("cmpb", "cmpb", True),
                            ("powerpc64", "64bit", False), ("powerpc-gpopt", "fsqrt", False),
                            ("powerpc-gfxopt", "fres,frsqrte", False),
                            ("recip-precision", "recipprec", False)):
    on, off = feature(llvm, clang)
    EXPECTED[f"-m{option}"] = on
    EXPECTED[f"-mno-{option}"] = off
EXPECTED["-mno-spe"] = feature("spe", clang=True)[1]
for board in ("-mpux", "-mvgc", "-mgcbios"):
    EXPECTED[board] = (None, ("-d-version=HW_DOL", "-d-version=gamecube", "-function-sections",
                              "-data-sections"))

# The sources compiled with each entry. Options for CPU features that the
# board's 750 lacks are only compiled: such a program is for another CPU.
SOURCES = {
    "x.c": "int twice(int n) { return 2 * n; }\n",
    "y.cc": "struct A { virtual int f() { return 1; } };\nint g() { A a; return a.f(); }\n",
    "z.d": "extern (C) int thrice(int n) { return 3 * n; }\n",
}
# A compiler command in the -### output: its program and that program's name.
_WRAPPER_COMMAND = re.compile(r"^ (\S*/(compc|compcxx|compd)) ")


def _table_records(path):
    """The option table's records: (spelling, class, style, flags) in order."""
    records = []
    for line in Path(path).read_text().splitlines():
        line = line.split("#", 1)[0].rstrip()
        if not line:
            continue
        words = line.split()
        if not line[0].isspace():
            if len(words) >= 3:
                records.append((words[0], words[1], words[2], set()))
        elif words[0] == "flags" and records:
            records[-1][3].update(words[1:])
    return records


def target_options():
    """Every spelling under which a target row reaches the driver: the rows
    without argument and their "-mno-" forms where the table allows one,
    and the other rows with their sample arguments. Each entry is the list
    of words on the command line."""
    options = []
    for row, kind, style, flags in _table_records(OPTION_TABLE):
        if kind != "target":
            continue
        if style == "no-argument":
            options.append([row])
            if row.startswith("-m") and "no-negative-form" not in flags:
                options.append(["-mno-" + row[2:]])
        else:
            if row not in SAMPLE_ARGUMENTS:
                raise AssertionError(f"no sample argument for the target row {row}")
            for sample in SAMPLE_ARGUMENTS[row]:
                options.append(sample if isinstance(sample, list) else [row + sample])
    return options


def _groups(words):
    """The words of a command, with "-G" and its argument as one entry."""
    result, index = [], 0
    while index < len(words):
        if words[index] == "-G" and index + 1 < len(words):
            result.append("-G" + words[index + 1])
            index += 2
        else:
            result.append(words[index])
            index += 1
    return result


@requires_ldc2
class TargetOptionTest(KitTestCase):
    def setUp(self):
        super().setUp()
        for name, text in SOURCES.items():
            self.write(name, text)

    def expand(self, board, option):
        """The compiler commands that `kiln -###` shows for the three
        sources: {compiler: argument words}."""
        args = ([board] if board else []) + option
        result = self.run_program([self.kiln_path, "-###", "-c", *args, *SOURCES])
        commands = {}
        for line in result.stderr.splitlines():
            match = _WRAPPER_COMMAND.match(line)
            if match:
                commands[match.group(2)] = shlex.split(line)
        if set(commands) != set(COMPILERS):
            raise AssertionError(f"no compiler commands for {args}:\n{result.describe()}")
        return commands

    def compile(self, command, word, index):
        """Runs one wrapper command from kiln -### with `word` added;
        returns the run and the command that the wrapper ran."""
        trace = self.work / f"trace-{index}"
        words = list(command)
        output = words.index("-o") + 1
        words[output] = str(self.work / f"out-{index}.s")
        # After the board's words, as a later option on the command line.
        added = ["-G", word[2:]] if word.startswith("-G") else [word]
        words[output - 1:output - 1] = added
        run = self.run_program(words, env={"KILN_KIT_TRACE": str(trace)})
        ran = shlex.split(trace.read_text()) if trace.exists() else []
        return run, ran

    def check(self, compiler, word, expected, run, ran):
        label = f"{compiler} {word}"
        if isinstance(expected, Refused):
            self.assertEqual(run.returncode, 1, f"{label}: {run.describe()}")
            self.assertIn(f"{compiler}: error: option '{word}' is not supported by the kit's"
                          f" {compiler} ({expected})", run.stderr, label)
            return
        self.assertEqual((run.returncode, run.stderr), (0, ""), f"{label}: {run.describe()}")
        compiler_words = ran[1:]
        if expected is None:
            self.assertNotIn(word, compiler_words, label)
        elif expected == KEPT:
            self.assertIn(word, compiler_words, label)
        else:
            self.assertTrue(any(compiler_words[i:i + len(expected)] == list(expected)
                                for i in range(len(compiler_words))),
                            f"{label}: {expected} not in {ran}")

    def test_every_target_option_on_every_board(self):
        options = target_options()
        with ThreadPoolExecutor(max_workers=8) as pool:
            bases = dict(zip(BOARDS, pool.map(lambda board: self.expand(board, []), BOARDS)))
            cases = [(board, option) for board in BOARDS for option in options]
            expansions = list(pool.map(lambda case: self.expand(*case), cases))
        # The words that each option adds to each compiler's command, and the
        # board's own words: the entries to test, each with a base command.
        entries = {}
        for board, base in bases.items():
            for compiler, command in base.items():
                for word in _groups(command):
                    if word.startswith(("-m", "-G")):
                        entries.setdefault((compiler, word), command)
        # Paths change from run to run; macros and assertions are the
        # preprocessor's, and the code-generation options that the boards'
        # specs give (-ffunction-sections) are the boards' own.
        board_words = {word for base in bases.values() for command in base.values()
                       for word in command if not word.startswith(("-m", "-G"))}
        for (board, option), commands in zip(cases, expansions):
            for compiler, command in commands.items():
                base_words = _groups(bases[board][compiler])
                for word in _groups(command):
                    if (word not in base_words and word not in board_words
                            and not word.startswith(("/", "-D", "-A"))):
                        entries.setdefault((compiler, word), bases[board][compiler])
        undecided = sorted({word for _, word in entries} - set(EXPECTED))
        self.assertEqual(undecided, [], "words that the specs give a compiler proper with no"
                         " entry in the table")
        unused = sorted(set(EXPECTED) - {word for _, word in entries})
        self.assertEqual(unused, [], "entries of the table that no option gives")

        keys = sorted(entries)
        with ThreadPoolExecutor(max_workers=8) as pool:
            runs = list(pool.map(lambda index: self.compile(entries[keys[index]], keys[index][1],
                                                            index),
                                 range(len(keys))))
        for (compiler, word), (run, ran) in zip(keys, runs):
            with self.subTest(compiler=compiler, option=word):
                expected = EXPECTED[word][1 if compiler == "compd" else 0]
                self.check(compiler, word, expected, run, ran)
        self.assertEqual(os.listdir(self.tmpdir), [], "temporary files left")

    def test_a_little_endian_request_is_refused_for_what_it_is(self):
        # The specs give -mstrict-align before -mlittle; the refusal names
        # the byte order, not the alignment.
        for source, compiler in (("x.c", "compc"), ("y.cc", "compcxx"), ("z.d", "compd")):
            with self.subTest(compiler=compiler):
                result = self.kiln("-c", "-mlittle", source, expect=1)
                self.assertEqual(result.stderr, f"{compiler}: error: option '-mlittle' is not"
                                 f" supported by the kit's {compiler} ({BIG_ENDIAN})\n")


# A function whose code depends on the processor: with isel (power7, the
# e500 family, a2...) the choice needs no branch.
PROCESSOR_SOURCES = {
    "pick.c": "int pick(int a, int b, int c) { return a < b ? c : a; }\n",
    "pick.cc": 'extern "C" int pick(int a, int b, int c) { return a < b ? c : a; }\n',
    "pick.d": "extern (C) int pick(int a, int b, int c) { return a < b ? c : a; }\n",
}


def processor_names():
    """The processors of the option table's -mcpu= row, without the
    driver's own "native"."""
    text = OPTION_TABLE.read_text()
    enum = re.search(r"^-mcpu=\s.*?^  enum (\d+)", text, re.M | re.S).group(1)
    values = re.search(rf"^enum {enum} .*\n((?:  .*\n)+)", text, re.M).group(1)
    return [value.split("=")[0] for value in values.split() if "driver-only" not in value]


def instructions(assembly, function="pick"):
    """The instructions of `function` in an assembly listing, without
    comments and directives."""
    body = assembly.split(f"\n{function}:", 1)[1]
    lines = []
    for line in body.splitlines():
        line = line.split("#", 1)[0].strip()
        if not line or line.startswith(".") or line.endswith(":"):
            continue
        lines.append(" ".join(line.split()))
        if line == "blr":
            break
    return lines


@requires_ldc2
class ProcessorTest(KitTestCase):
    """Every processor of -mcpu= through the kit: clang takes each name for
    the compile, and compd must give ldc2 the name LLVM knows it by, or
    ldc2 warns and writes code for its default processor. The C code is
    clang's choice; C++ and D must come out the same."""

    def test_every_processor_compiles_for_that_processor_in_every_language(self):
        for name, text in PROCESSOR_SOURCES.items():
            self.write(name, text)
        cases = [(cpu, source) for cpu in processor_names() for source in PROCESSOR_SOURCES]
        with ThreadPoolExecutor(max_workers=8) as pool:
            runs = list(pool.map(lambda case: self.kiln(f"-mcpu={case[0]}", "-O2", "-S",
                                                        case[1], "-o", "-", expect=None),
                                 cases))
        code = {}
        for (cpu, source), run in zip(cases, runs):
            with self.subTest(cpu=cpu, source=source):
                self.assertEqual((run.returncode, run.stderr), (0, ""), run.describe())
                code[cpu, source] = instructions(run.stdout)
        for cpu in processor_names():
            with self.subTest(cpu=cpu):
                self.assertEqual(code.get((cpu, "pick.cc")), code.get((cpu, "pick.c")))
                self.assertEqual(code.get((cpu, "pick.d")), code.get((cpu, "pick.c")))
        # The function tells processors apart: otherwise the comparison
        # would pass with every processor's code the default's.
        self.assertNotEqual(code.get(("power7", "pick.c")), code.get(("750", "pick.c")))
        self.assertNotEqual(code.get(("8548", "pick.c")), code.get(("750", "pick.c")))

    def test_the_build_machines_processor_is_refused(self):
        for source, compiler in (("x.c", "compc"), ("y.cc", "compcxx"), ("z.d", "compd")):
            with self.subTest(compiler=compiler):
                self.write(source, SOURCES[source])
                result = self.kiln("-mcpu=native", "-c", source, expect=1)
                self.assertEqual(result.stderr, f"{compiler}: error: option '-mcpu=native' is"
                                 f" not supported by the kit's {compiler} (the machine that"
                                 " builds is not the board)\n")


if __name__ == "__main__":
    unittest.main()
