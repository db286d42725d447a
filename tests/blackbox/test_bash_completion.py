"""The bash completion script (completion/kiln) in a real bash with
bash-completion: its completion function is called as readline calls it
(COMP_LINE, COMP_POINT, COMP_WORDS, COMP_CWORD), and COMPREPLY is what the
user would be offered: option spellings, enumerated values and -x languages
from the installed driver, files after the options that take a file and
after "@", directories after -I, -L and -B, the board options first after
"-m"."""

import os
import re
import subprocess
import unittest
from pathlib import Path

from kiln_harness import KilnTree

BASH_COMPLETION = Path("/usr/share/bash-completion/bash_completion")
SCRIPT = Path(__file__).resolve().parents[2] / "completion" / "kiln"
BOARDS = {"-mrvl", "-mpux", "-mvgc", "-mgcbios", "-mgcn"}


def comp_words(line):
    """The words bash makes of a command line for completion: blanks
    separate words, and each run of the word-breaking characters that
    matter here ("=", "@", ":") is a word of its own."""
    words = []
    for token in line.split(" "):
        words.extend(piece for piece in re.split(r"([=@:]+)", token) if piece != "")
    if line.endswith(" ") or not words:
        words.append("")
    return words


@unittest.skipUnless(BASH_COMPLETION.exists(), "bash-completion is not installed")
class BashCompletionTest(unittest.TestCase):
    def setUp(self):
        self.tree = KilnTree()
        self.addCleanup(self.tree.cleanup)
        self.tree.write("main.d")
        self.tree.write("my.specs")
        (self.tree.work / "sub").mkdir()
        self.tree.write("sub/inner.c")

    def offered(self, line, command=None):
        """COMPREPLY for completing at the end of `line`, in order; the
        driver is named by its path, or by `command` as the user typed it."""
        words = comp_words(line)
        driver = command or str(self.tree.driver)
        words[0] = driver
        line = driver + line[len("kiln"):]
        script = (
            f'. "{BASH_COMPLETION}"\n. "{SCRIPT}"\n'
            'COMP_LINE=$1; COMP_POINT=${#COMP_LINE}; shift\n'
            'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))\n'
            # compopt works only under readline; here it has nothing to set.
            'compopt() { :; }\n'
            '_kiln "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"\n'
            'printf "%s\\n" "${COMPREPLY[@]}"\n')
        # bash-completion's functions run the host's tools.
        env = self.tree.environment({"HOME": str(self.tree.work), "PATH": "/usr/bin:/bin"})
        result = subprocess.run(["/bin/bash", "--norc", "--noprofile", "-c", script, "bash", line,
                                 *words], cwd=str(self.tree.work), capture_output=True,
                                text=True, env=env, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, ""), line)
        return [w for w in result.stdout.split("\n") if w]

    def test_options_values_and_languages_from_the_driver(self):
        cases = (
            ("kiln -fno-om", ["-fno-omit-frame-pointer"]),
            ("kiln --comp", ["--compile", "--complete="]),
            ("kiln -mcpu=74", ["740", "7400", "7450"]),  # readline keeps "-mcpu="
            ("kiln -fdiagnostics-color=a", ["always", "auto"]),
            ("kiln -x c+", ["c++", "c++-cpp-output", "c++-header"]),
            ("kiln -c -x d", ["d"]),
            ("kiln -nosuch", []),
        )
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.offered(line), expected)
        cpus = self.offered("kiln -O2 -mcpu=")
        self.assertEqual(len(cpus), 55)
        self.assertIn("750", cpus)

    def test_the_driver_named_from_the_home_directory(self):
        # HOME is the work directory, beside the driver's bin.
        self.assertEqual(self.offered("kiln -fno-om", command="~/../bin/kiln"),
                         ["-fno-omit-frame-pointer"])
        self.assertEqual(self.offered("kiln -x c+", command="~/../bin/kiln"),
                         ["c++", "c++-cpp-output", "c++-header"])

    def test_board_options_come_first_after_m(self):
        offered = self.offered("kiln -m")
        self.assertGreater(len(offered), len(BOARDS))
        self.assertEqual(set(offered[:len(BOARDS)]), BOARDS)
        self.assertEqual(self.offered("kiln -mrv"), ["-mrvl"])

    def test_files_and_directories(self):
        cases = (
            ("kiln -o ", ["main.d", "my.specs", "sub"]),
            ("kiln -T m", ["main.d", "my.specs"]),
            ("kiln -MF my", ["my.specs"]),
            ("kiln -specs=m", ["main.d", "my.specs"]),
            ("kiln @m", ["main.d", "my.specs"]),
            ("kiln -c sub/", ["sub/inner.c"]),
            ("kiln -I ", ["sub"]),
            ("kiln -L s", ["sub"]),
            ("kiln -B ", ["sub"]),
            ("kiln -Is", ["-Isub"]),
            ("kiln --sysroot=", ["sub"]),
        )
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(sorted(self.offered(line)), expected)


if __name__ == "__main__":
    unittest.main()
