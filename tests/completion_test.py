"""The bash completion as a person meets it: an interactive bash in a pane of
a private tmux server, with bash-completion loaded and the build's
completion script where bash-completion looks for a user's own
(BASH_COMPLETION_USER_DIR/completions/calculator), the build's calculator
first on PATH. Each case types a command line, presses Tab (twice to list
what is possible) and reads the line back.

After the keys, a marker is typed: bash reads the keys in order, so once the
marker shows, the completion has run.
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
from typing import NamedTuple, Optional

import pytest


BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
TIMEOUT = 10.0

pytestmark = [
    pytest.mark.needs(tmux="tmux", bash="bash"),
    pytest.mark.skipif(not os.path.exists(BASH_COMPLETION),
                       reason=f"{BASH_COMPLETION} is not installed (Debian package bash-completion)"),
]


def completion_script():
    path = os.environ.get("CALCULATOR_BASH_COMPLETION",
                          os.path.join(os.path.dirname(__file__), "..", "build", "bash-completion", "calculator"))
    if not os.path.exists(path):
        pytest.fail(f"{path} is not there (build it, or set CALCULATOR_BASH_COMPLETION)", pytrace=False)
    return path


class Shell:
    def __init__(self, calculator):
        self.tmp = tempfile.TemporaryDirectory()
        root = self.tmp.name
        os.makedirs(os.path.join(root, "completions"))
        shutil.copy(completion_script(), os.path.join(root, "completions", "calculator"))
        rc = os.path.join(root, "rc")
        with open(rc, "w") as f:
            f.write(f"PS1='$ '\nsource {BASH_COMPLETION}\n")
        self.socket = os.path.join(root, "tmux")
        env = ["env", "-u", "DISPLAY", f"BASH_COMPLETION_USER_DIR={root}", "HISTFILE=/dev/null",
               f"PATH={os.path.dirname(calculator)}:{os.environ['PATH']}", "TERM=tmux-256color"]
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "200", "-y", "60", "-s", "bash",
                  shlex.join([*env, "bash", "--rcfile", rc, "-i"]))
        self.wait("the prompt", lambda lines: lines == ["$"])

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        self.tmp.cleanup()

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-S", self.socket, *args], capture_output=True, text=True, timeout=10)
        assert done.returncode == 0, f"tmux {' '.join(args)}: {done.stderr.strip()}"
        return done.stdout

    def lines(self):
        lines = [line.rstrip() for line in self.tmux("capture-pane", "-p", "-t", "bash").split("\n")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def wait(self, what, test):
        deadline = time.monotonic() + TIMEOUT
        while not test(lines := self.lines()):
            assert time.monotonic() < deadline, f"the pane never showed {what}:\n" + "\n".join(lines)
            time.sleep(0.02)
        return lines

    def complete(self, typed, tabs, marker):
        """The line after typing, the tabs and the marker, and the lines
        listed between (what a double Tab shows)."""
        self.tmux("send-keys", "-t", "bash", "-l", typed)
        self.tmux("send-keys", "-t", "bash", *["Tab"] * tabs)
        self.tmux("send-keys", "-t", "bash", "-l", marker)
        lines = self.wait(f"the marker after {typed!r}", lambda lines: lines and lines[-1].endswith(marker))
        # Empty the line and the screen for the next case.
        self.tmux("send-keys", "-t", "bash", "C-e", "C-u", "C-l")
        self.wait("the prompt again", lambda lines: lines == ["$"])
        return lines[-1][:-len(marker)], lines[1:-1]

    def words(self, words):
        """The words as this shell reads them, each typed as it stands."""
        out = os.path.join(self.tmp.name, "words")
        self.tmux("send-keys", "-t", "bash", "-l", f"printf '%s\\n' {' '.join(words)} >{out}; echo END$((6 * 7))")
        self.tmux("send-keys", "-t", "bash", "Enter")
        lines = self.wait("the words written", lambda lines: "END42" in lines or lines[-1].startswith("bash: "))
        assert "END42" in lines, "the shell did not read the words:\n" + "\n".join(lines)
        with open(out) as f:
            return f.read().splitlines()


@pytest.fixture(scope="module")
def shell(calculator):
    s = Shell(calculator)
    yield s
    s.close()


class Case(NamedTuple):
    typed: str
    line: str                          # the command line after the tabs
    listed: Optional[set] = None       # the words a double Tab lists


CASES = {
    # Options, and --press= left open for its argument.
    "option": Case("calculator --ver", "calculator --version "),
    "option_with_argument": Case("calculator --pr", "calculator --press="),
    "options_listed": Case("calculator --", "calculator --",
                           {"--window", "--terminal", "--line", "--press=", "--accuracy", "--list", "--help", "--version"}),
    # A label with a blank, after a blank and after "=".
    "blank": Case("calculator --press Qu", "calculator --press Quad\\ Eqn "),
    "blank_after_equals": Case("calculator --press=Qu", "calculator --press=Quad\\ Eqn "),
    "blank_typed": Case("calculator --press Triangle\\ ", "calculator --press Triangle\\ Prop "),
    # Within a quote the user opened, the quote is closed.
    "bars_in_quotes": Case("calculator --press '|", "calculator --press '|x|' "),
    "bars_in_quotes_after_equals": Case("calculator --press='|", "calculator --press='|x|' "),
    "blank_in_double_quotes": Case('calculator --press "Cubic', 'calculator --press "Cubic Eqn" '),
    # Otherwise a backslash before each character the shell would take.
    "bars": Case("calculator --press \\|", "calculator --press \\|x\\| "),
    "parentheses": Case("calculator --press Ad", "calculator --press Add\\(+\\) "),
    "caret": Case("calculator --press x^", "calculator --press x^n "),
    "bang_listed": Case("calculator --press n", "calculator --press n", {"nCr", "nPr", "n\\!"}),
    "prefix_listed": Case("calculator --press sin", "calculator --press sin", {"sin", "sinh"}),
    # The numbers of --list.
    "number": Case("calculator --press 3", "calculator --press 3", {"3", "30", "31", "32", "33", "34", "35", "36"}),
    "last_number": Case("calculator --press=36", "calculator --press=36 "),
}


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_completes(shell, case):
    tabs = 1 if case.listed is None else 2
    line, listed = shell.complete(case.typed, tabs, "#~")
    assert line == "$ " + case.line
    if case.listed is not None:
        words = {w for row in listed for w in row.split()}
        assert words == case.listed, f"listed: {listed}"


def test_every_button_listed_as_the_shell_reads_it(shell, keys):
    """Every label and number, each word of the listing (in columns, a blank
    within a word after a backslash) read back by the shell as the label
    itself."""
    line, listed = shell.complete("calculator --press ", 2, "#~")
    assert line == "$ calculator --press "
    words = [w for row in listed for w in re.split(r"(?<!\\) +", row.strip()) if w]
    read = shell.words(words)
    assert sorted(read) == sorted([k.label for k in keys] + [str(n) for n in range(1, len(keys) + 1)]), words
