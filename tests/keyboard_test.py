"""The keypad's keyboard rules, through the scripted kit's KEYPAD_KEYS.

The rules are the program's, above every kit (app/keyboard.cpp): the kits
only report the keys, and the window and terminal tests check that they do.
Here the keys come from the environment, and the kit's log shows the focus
and the flash: no focus until the first key that moves it, Tab and
Shift-Tab in the table's order, the arrows to the nearest face in their
direction, typed letters to the next label they start, Enter or Space
pressing the focused button with the flash of a click on it, Escape ending
as a press on no button.
"""

from dataclasses import dataclass

import pytest

import keypad

KEYS = keypad.load()
ORDER = keypad.creation_order(KEYS)
# The shapes' numbers in the kit's log: each button's face and label, made
# in the order of creation.
FACE = {KEYS[test].label: 2 * n + 1 for n, test in enumerate(ORDER)}
LABEL = {label: face + 1 for label, face in FACE.items()}
GAP = "100,100"     # between four buttons
INPUT = b"2\n3\n"


def typed(program, keys, click=None, tmp_path=None):
    """The run of the keys typed (and the click after them), its kit's log
    in tmp_path."""
    return keypad.run(program, keys=keys, click=click, log=tmp_path / "kit.log", input=INPUT, timeout=10)


def clicked(program, label, tmp_path):
    """The run of a click on the button, its log in a folder of its own."""
    x, y = keypad.by_label(KEYS, label).centre
    folder = tmp_path / "click"
    folder.mkdir()
    return typed(program, "", (x, y), tmp_path=folder)


def focused(log):
    """The faces that took the focus, in order, by label."""
    by_face = {face: label for label, face in FACE.items()}
    return [by_face[int(line.split("#")[1])] for line in log if line.startswith("focus #")]


@dataclass
class Case:
    keys: str
    focus: list          # the labels that take the focus, in order
    pressed: str         # the button whose dialog runs, or None


CASES = {
    "tab to the first": Case("Tab Enter", ["Add(+)"], "Add(+)"),
    "tab twice": Case("Tab Tab Enter", ["Add(+)", "Sub(-)"], "Sub(-)"),
    "shift-tab to the last": Case("BackTab Enter", ["nCr"], "nCr"),
    "shift-tab back round": Case("Tab BackTab Space", ["Add(+)", "nCr"], "nCr"),
    "tab round to the first": Case(" ".join(["Tab"] * 37) + " Enter",
                                   [k.label for k in KEYS] + ["Add(+)"], "Add(+)"),
    "right then down": Case("Tab Right Right Down Enter", ["Add(+)", "Sub(-)", "Multi(X)", "ln"], "ln"),
    "down through the half buttons": Case("Tab Tab Tab Tab Down Down Down Down Enter",
                                          ["Add(+)", "Sub(-)", "Multi(X)", "Div(/)", "Rad", "nPr", "nCr", "Inverse"],
                                          "Inverse"),
    "up from nCr": Case("BackTab Up Up Enter", ["nCr", "nPr", "Rad"], "Rad"),
    "right from tan to the upper half": Case("Tab Down Down Right Right Right Enter",
                                             ["Add(+)", "e^x", "sin", "cos", "tan", "nPr"], "nPr"),
    "nothing beyond the edge": Case("Tab Left Up Enter", ["Add(+)"], "Add(+)"),
    "a typed label": Case("s i n h Enter", ["Sub(-)", "sin", "sinh"], "sinh"),
    "a letter again goes on": Case("c c Enter", ["cos", "cosh"], "cosh"),
    "typed in another case": Case("Q Enter", ["Quad Eqn"], "Quad Eqn"),
    "a symbol": Case("| Enter", ["|x|"], "|x|"),
    "an arrow first": Case("Down Enter", ["Add(+)"], "Add(+)"),
    "escape after a focus": Case("Tab Tab Escape", ["Add(+)", "Sub(-)"], None),
    "escape at once": Case("Escape", [], None),
    "a stray enter presses nothing": Case("Enter Space Escape", [], None),
    "letters no label starts with": Case("z 1 Escape", [], None),
}


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_keys(calculator_scripted, case, tmp_path):
    got = typed(calculator_scripted, case.keys, tmp_path=tmp_path)
    assert got.stderr == b""
    assert focused(got.log) == case.focus
    if case.pressed is None:
        # As a press on no button: nothing written, the window not closed.
        assert (got.status, got.stdout) == (0, b"")
        assert "closeCanvas" not in got.log
        assert not any(line.startswith("wait ") for line in got.log)
        return
    # The same dialog as a click, and from the press on the same kit calls:
    # the same flash on the same face, the same pauses, the same closing.
    click = clicked(calculator_scripted, case.pressed, tmp_path)
    assert (got.status, got.stdout) == (click.status, click.stdout)
    face, label = FACE[case.pressed], LABEL[case.pressed]
    pressed = max(i for i, line in enumerate(got.log) if line.startswith("key "))
    assert got.log[pressed + 1:pressed + 4] == ['COLOR "black" -> 0,0,0', f"setColor #{label} 0,0,0 true",
                                                "focus none"], "the label is not back to black before the flash"
    assert got.log[pressed + 4:] == click.log[click.log.index(f"setFill #{face} true true"):]


def test_the_focused_look(calculator_scripted, tmp_path):
    # The focus inverts the face (filled black, the label white) and gives
    # the look back when it moves on.
    got = typed(calculator_scripted, "Tab Tab Escape", tmp_path=tmp_path)
    add, sub = FACE["Add(+)"], FACE["Sub(-)"]
    start = got.log.index("key Tab")
    assert got.log[start:] == [
        "key Tab",
        "COLOR \"black\" -> 0,0,0", f"setColor #{add} 0,0,0 true", f"setFill #{add} true true",
        "COLOR \"white\" -> 255,255,255", f"setColor #{add + 1} 255,255,255 true", f"focus #{add}",
        "key Tab",
        f"setFill #{add} false true", "COLOR \"black\" -> 0,0,0", f"setColor #{add} 0,0,0 true",
        "COLOR \"black\" -> 0,0,0", f"setColor #{add + 1} 0,0,0 true", "focus none",
        "COLOR \"black\" -> 0,0,0", f"setColor #{sub} 0,0,0 true", f"setFill #{sub} true true",
        "COLOR \"white\" -> 255,255,255", f"setColor #{sub + 1} 255,255,255 true", f"focus #{sub}",
        "key Escape",
        f"setFill #{sub} false true", "COLOR \"black\" -> 0,0,0", f"setColor #{sub} 0,0,0 true",
        "COLOR \"black\" -> 0,0,0", f"setColor #{sub + 1} 0,0,0 true", "focus none",
    ] + [line for line in got.log[start:] if line.startswith("~")]


def test_a_click_after_keys(calculator_scripted, tmp_path):
    # The mouse still presses where it points, the focus wherever it is.
    x, y = keypad.by_label(KEYS, "x^n").centre
    got = typed(calculator_scripted, "Tab Tab", f"{x},{y}", tmp_path=tmp_path)
    want = clicked(calculator_scripted, "x^n", tmp_path)
    assert (got.status, got.stdout) == (want.status, want.stdout)


def test_a_click_between_buttons_after_keys(calculator_scripted, tmp_path):
    got = typed(calculator_scripted, "Tab", GAP, tmp_path=tmp_path)
    assert (got.status, got.stdout, got.stderr) == (0, b"", b"")
