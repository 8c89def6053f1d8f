"""calculator --press BUTTON and --list, as a script uses them.

--press runs the button's dialog at once, with no keypad, display or
terminal: its standard output and exit status are those of a click on the
button's centre with the same standard input (the scripted program's
KEYPAD_CLICK), for every button of the keypad table. BUTTON is a label in
any case or the button's number from --list; an unknown one is one line on
standard error, status 2, and nothing is read.
"""

import pytest

import keypad

# Enough numbers for every dialog to run to its end; Matrix takes 3, a
# multiplication, so that its key wait takes a character too.
INPUT = b"3\n2\n2\n2\n2\n1\n2\n3\n4\n5\n6\n7\n8\n9\n1\n2\n3\nq\n"
KEYS = keypad.load()


def click(calculator_scripted, key):
    """The run of a click at the centre of the key's face."""
    return keypad.run(calculator_scripted, click=key.centre, input=INPUT)


@pytest.mark.parametrize("key", KEYS, ids=[k.label for k in KEYS])
def test_press_is_a_click(calculator, calculator_scripted, key):
    clicked = click(calculator_scripted, key)
    assert clicked.stdout, f"the click on {key.label} wrote nothing"
    assert keypad.run(calculator, ["--press", key.label], input=INPUT).outcome == clicked.outcome


# Other ways of naming a button: another case, the number, the = form.
NAMES = [
    pytest.param(["--press", "X^N"], "x^n", id="upper case"),
    pytest.param(["--press", "quad eqn"], "Quad Eqn", id="lower case with a blank"),
    pytest.param(["--press", "10"], "x^n", id="number"),
    pytest.param(["--press", "36"], "nCr", id="last number"),
    pytest.param(["--press=|X|"], "|x|", id="equals form"),
    pytest.param(["--pr", "ln"], "ln", id="option shortened"),
]


@pytest.mark.parametrize("args, label", NAMES)
def test_press_by_other_names(calculator, calculator_scripted, args, label):
    assert keypad.run(calculator, args, input=INPUT).outcome == click(calculator_scripted,
                                                                      keypad.by_label(KEYS, label)).outcome


UNKNOWN = ["bogus", "", "0", "37", "1000", "x ^n", "Add", "n!!", "\x1b[31m"]


@pytest.mark.parametrize("button", UNKNOWN, ids=repr)
def test_unknown_button(calculator, tmp_path, button):
    # Nothing read: standard input, a file, is still at its start.
    given = tmp_path / "input"
    given.write_bytes(INPUT)
    with open(given, "rb") as stdin:
        done = keypad.run(calculator, ["--press", button], stdin=stdin, timeout=10)
        left = stdin.tell()
    shown = "".join(c if " " <= c <= "~" else f"\\x{ord(c):02x}" for c in button)
    assert (done.status, done.stdout, done.stderr.decode()) == (
        2, b"", f"calculator: no button '{shown}'; 'calculator --list' shows them\n")
    assert left == 0, "standard input was read"


def test_list(calculator):
    done = keypad.run(calculator, ["--list"])
    assert (done.status, done.stderr) == (0, b"")
    assert done.stdout.decode().splitlines() == [f"{n}\t{k.label}" for n, k in enumerate(KEYS, 1)]


BAD_LINES = [
    pytest.param(["--press"], "option '--press' requires an argument", id="no argument"),
    pytest.param(["--press", "x^n", "--terminal"], "options '--press' and '--terminal' cannot be used together",
                 id="with another kit"),
    pytest.param(["--line", "--press", "x^n"], "options '--line' and '--press' cannot be used together",
                 id="after another kit"),
    pytest.param(["--press", "x^n", "--press", "ln"], "option '--press' given twice", id="two buttons"),
]


@pytest.mark.parametrize("args, message", BAD_LINES)
def test_bad_command_lines(calculator, args, message):
    assert keypad.run(calculator, args, input=INPUT).outcome == (
        2, b"", f"calculator: {message}\nTry 'calculator --help' for more information.\n".encode())
