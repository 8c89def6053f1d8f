"""Whole runs of the scripted calculator, from tables of cases: the format,
its reader and the run of one case. tests/cases_test.py runs every case of a
table as a test of its own (pytest_generate_tests and check, shared with
tests/web/node_cases_test.py).

A table is a text file of cases. Each case is a block of lines:

    case <name>
    press <label>          the press at the centre of the button with that label
    click X,Y              or the press at exactly X,Y, handed over as KEYPAD_CLICK
    input <text>           standard input; repeated lines are joined
    output <text>          the exact standard output; repeated lines are joined
    status N               the exit status (0 when left out)
    stack KB               run under a stack limit of KB kilobytes
    timeout S              seconds before the run counts as hung (20)

<text> is everything after the keyword and one blank, with the escapes
\\n, \\t, \\\\ and \\xHH (write a leading or trailing blank as \\x20).
Lines starting with '#' are comments. A missing "output" means no output.

Text that many cases share, such as a dialog's prompts, is named once:

    block <name> <text>    repeated lines of one block are joined

and used as {<name>} in the output lines of the cases after it (write a
literal brace as \\x7b). A failure shows the expected and the actual output
in this same notation, blocks by name, so that either can be pasted into
the table as it stands. A table with no case in it fails.

The labels come from the keypad table the build writes (tests/keypad.py);
"click" stays for the cases that pin the geometry itself.

A sibling table may add keys of its own (parse's extra): each such line is
kept as it stands, in case[key], a list. A run may be given arguments for
the program (case["args"], none in a table).
"""

import os
import pathlib
import re
import resource
import signal
import subprocess

import keypad

KEYS = ("press", "click", "input", "output", "status", "stack", "timeout")
BLOCK_NAME = re.compile(r"[A-Za-z0-9_-]+\Z")
REFERENCE = re.compile(r"\{([^{}]*)\}")


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def escape(data):
    """Bytes in the table's notation: unescape(escape(data)) == data, and
    the result holds no brace that could be read as a block."""
    out = []
    for i, byte in enumerate(data):
        c = chr(byte)
        if c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif c == "\\":
            out.append("\\\\")
        elif c == " " and (i == 0 or i == len(data) - 1):
            out.append("\\x20")
        elif " " <= c <= "~" and c != "{":
            out.append(c)
        else:
            out.append(f"\\x{byte:02x}")
    return "".join(out)


def fold(data, blocks):
    """The table notation of data with every whole block written {name};
    the longest block is taken first wherever several start."""
    ordered = sorted(blocks.items(), key=lambda item: -len(item[1]))
    out, literal, i = [], bytearray(), 0
    while i < len(data):
        for name, text in ordered:
            if text and data.startswith(text, i):
                if literal:
                    out.append(escape(bytes(literal)))
                    literal.clear()
                out.append("{" + name + "}")
                i += len(text)
                break
        else:
            literal.append(data[i])
            i += 1
    if literal:
        out.append(escape(bytes(literal)))
    return "".join(out)


def expand(text, blocks, where):
    """Output text with its {name} references replaced by their blocks."""
    result, pos = b"", 0
    for m in REFERENCE.finditer(text):
        name = m.group(1)
        if name not in blocks:
            raise SystemExit(f"{where}: no block named {{{name}}} above this line")
        result += unescape(text[pos:m.start()]) + blocks[name]
        blocks.used.add(name)
        pos = m.end()
    rest = text[pos:]
    if "{" in rest:
        raise SystemExit(f"{where}: a brace that starts no block (write a literal one as \\x7b)")
    return result + unescape(rest)


class Blocks(dict):
    """The named blocks of one table: name to bytes, with where each was
    defined and which of them the cases use."""

    def __init__(self):
        super().__init__()
        self.used = set()
        self.where = {}


def parse(path, keys=None, extra=()):
    """The cases of one table, each a dict; "click" is the press as X,Y
    (from the keypad table for "press"), "blocks" the table's blocks.
    keys: the keypad, else loaded when a case presses by label. extra: the
    keys of a sibling table, each kept as a list of its lines."""
    cases = []
    blocks = Blocks()
    current = None
    previous = None     # the last line's keyword, and its block's name
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, _, value = line.partition(" ")
            where = f"{path}:{number}"
            if key == "block":
                name, _, text = value.partition(" ")
                if not BLOCK_NAME.match(name):
                    raise SystemExit(f"{where}: a block needs a name of letters, digits, '-' and '_'")
                if name in blocks and previous != ("block", name):
                    raise SystemExit(f"{where}: block {name!r} is already defined at {blocks.where[name]}")
                blocks.setdefault(name, b"")
                blocks.where.setdefault(name, where)
                blocks[name] += unescape(text)
                current = None
                previous = ("block", name)
                continue
            previous = (key, None)
            if key == "case":
                current = {"name": value.strip(), "where": where, "input": b"",
                           "output": b"", "status": 0, "click": None, "press": None,
                           "stack": None, "timeout": 20, "blocks": blocks, "args": []}
                current.update((k, []) for k in extra)
                cases.append(current)
                continue
            if current is not None and key in extra:
                current[key].append(value)
                continue
            if current is None or key not in KEYS:
                raise SystemExit(f"{where}: unexpected line {line!r}")
            if key in ("press", "click") and (current["click"] is not None):
                raise SystemExit(f"{where}: case {current['name']!r} has its press already")
            if key == "press":
                if keys is None:
                    keys = keypad.load()
                label = value.strip()
                found = [k for k in keys if k.label == label]
                if not found:
                    known = ", ".join(k.label for k in keys)
                    raise SystemExit(f"{where}: no button is labelled {label!r} (the labels: {known})")
                x, y = found[0].centre
                current["press"] = label
                current["click"] = f"{x},{y}"
            elif key == "click":
                current["click"] = value.strip()
            elif key in ("status", "stack", "timeout"):
                current[key] = int(value)
            elif key == "output":
                current["output"] += expand(value, blocks, where)
            else:
                current[key] += unescape(value)
    for case in cases:
        if case["click"] is None:
            raise SystemExit(f"{case['where']}: case {case['name']!r} has no press")
    unused = sorted(set(blocks) - blocks.used)
    if unused:
        raise SystemExit(f"{blocks.where[unused[0]]}: block {unused[0]!r} is never used")
    return cases


def describe_output(expected, actual, blocks):
    """Both outputs in table notation, one under the other, with a mark
    under the first character where they part."""
    want, got = fold(expected, blocks), fold(actual, blocks)
    at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
    differ = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
                  min(len(expected), len(actual)))
    return (f"  output differs at byte {differ} (expected {len(expected)} bytes, got {len(actual)})\n"
            f"    expected {want}\n"
            f"    actual   {got}\n"
            f"             {' ' * at}^")


TABLES = pathlib.Path(__file__).resolve().parent / "cases"


def table_cases():
    """The cases of the table CASE_TABLE names, or of every table in
    tests/cases, and an id for each, for a test of one case: the cases as
    parse gives them, and in place of a table that cannot be run (a mistake
    in it, no case at all) a text that says why."""
    table = os.environ.get("CASE_TABLE")
    tables = [pathlib.Path(table)] if table else sorted(TABLES.glob("*.txt"))
    params, ids = [], []
    for table in tables:
        try:
            cases = parse(table)
        except (SystemExit, OSError) as e:
            cases, problem = [], str(e)
        else:
            problem = f"{table}: the table has no case"
        for case in cases:
            params.append(case)
            ids.append(f"{table.stem}: {case['name']}" if len(tables) > 1 else case["name"])
        if not cases:
            params.append(problem)
            ids.append(table.stem)
    return params, ids


def pytest_generate_tests(metafunc):
    """One test per case; a table that cannot be run is one failing test
    that says why. The test files that run the cases import this hook."""
    params, ids = table_cases()
    metafunc.parametrize("case", params, ids=ids)


def check(program, case, **changes):
    """The test of one case (from table_cases) run by program, with the
    fields in changes set otherwise: fails with what is wrong. pytest is
    imported here, not above: this module is also read outside pytest."""
    import pytest

    if isinstance(case, str):
        pytest.fail(case, pytrace=False)
    problem = run(program, dict(case, **changes))
    if problem:
        pytest.fail(f"{case['name']} ({case['where']})\n{problem}", pytrace=False)


def limit_stack(kilobytes):
    def apply():
        _, hard = resource.getrlimit(resource.RLIMIT_STACK)
        resource.setrlimit(resource.RLIMIT_STACK, (kilobytes * 1024, hard))
    return apply


def execute(binary, case):
    """The case's run (keypad.Done), with its press, input, arguments and
    stack limit; None when it timed out."""
    try:
        return keypad.run(binary, case.get("args", []), click=case["click"], input=case["input"],
                          timeout=case["timeout"],
                          preexec_fn=limit_stack(case["stack"]) if case["stack"] else None)
    except subprocess.TimeoutExpired:
        return None


def run(binary, case):
    """What is wrong with the case's run, in the table's notation; "" when
    nothing is."""
    done = execute(binary, case)
    if done is None:
        return f"  timed out after {case['timeout']} s"
    problems = []
    if done.stdout != case["output"]:
        problems.append(describe_output(case["output"], done.stdout, case["blocks"]))
    if done.status != case["status"]:
        got = (f"killed by {signal.Signals(-done.status).name}" if done.status < 0
               else f"got {done.status}")
        problems.append(f"  expected status {case['status']}, {got}")
    if problems and done.stderr:
        problems.append(f"  stderr {done.stderr!r}")
    return "\n".join(problems)

