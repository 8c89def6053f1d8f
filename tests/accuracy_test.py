"""The accuracy report (--accuracy) against true values worked out here, by
exact fractions and mpmath at 80 digits, never from the program's output.

Each table in tests/accuracy/ is a case table (tests/run_cases.py) whose
cases run with --accuracy and name the report's lines, in order:

    line NAME | TRUTH | TYPE | WORDS

NAME is the line's name ("Cosine of x"); TRUTH a Python expression of the
true value (helpers below: d("0.1") and f("0.1") are a reply as a double
and as a float read it, exactly; largest the largest double; cosd(x) the
cosine of x degrees...), or
"none" where there is none; TYPE the type whose ulp counts (double, float
or int); WORDS, text the rest of the line must hold. A case with no line
wants no report at all. The output lines of a case are not compared (the
tables of tests/cases/ pin standard output, with and without the report):
its printed numbers must be in it.

What is checked of a line "NAME: printed P (held H), true T, relative
error R (U ulp of a TYPE); CAUSE": T is the truth correctly rounded to as
many significant digits as it shows, six or more, and with more than six
the truth's six are P's; R and U are two-digit roundings of values the held
number (H, or else P, each within half a unit of its last digit) allows;
an exact integer's "off by" is P less the truth; "no error" needs the truth
to be P's value as far as six digits show; and "no true value" needs TRUTH
none. (Six digits are written with their trailing zeros dropped, as the
calculator writes numbers; more than six with every digit.) The cubic's line names its kind of roots: TRUTH is then
cubic(a, b, c, d), whose kind comes from the exact discriminant.
"""

import fractions
import math
import pathlib
import re
import struct
import sys

import mpmath
import pytest

import run_cases

TABLES = pathlib.Path(__file__).resolve().parent / "accuracy"
mpmath.mp.dps = 80
Fraction = fractions.Fraction


# --- The numbers as the dialogs read them -----------------------------------

def d(text):
    """The double a reply reads as: the decimal correctly rounded (Python's
    float() does as strtod does)."""
    return Fraction(float(text))


def f(text):
    """The float a reply reads as: the decimal rounded once to the nearest
    float, ties to even (not through a double)."""
    exact = Fraction(text)
    if exact == 0:
        return Fraction(0)
    sign, m = (-1 if exact < 0 else 1), abs(exact)
    e = m.numerator.bit_length() - m.denominator.bit_length()
    if Fraction(2) ** e > m:
        e -= 1
    step = Fraction(2) ** (max(e, -126) - 23)
    q, r = divmod(m, step)
    if r > step / 2 or (r == step / 2 and q % 2 == 1):
        q += 1
    value = q * step
    if value >= Fraction(2) ** 128:
        raise ValueError(f"{text} is beyond a float")
    return sign * value


def as_float32(x):
    """The float nearest to a double (as the dialogs store one)."""
    return Fraction(struct.unpack("f", struct.pack("f", float(x)))[0])


def m(x):
    """x for mpmath."""
    if isinstance(x, Fraction):
        return mpmath.mpf(x.numerator) / x.denominator
    return mpmath.mpf(x)


def deg(x):
    return m(x) * mpmath.pi / 180


def cosd(x):
    return mpmath.cos(deg(x))


def sind(x):
    return mpmath.sin(deg(x))


def tand(x):
    return mpmath.tan(deg(x))


def degrees(x):
    return m(x) * 180 / mpmath.pi


def solve(rows, constants):
    """The exact solution of the system, each component a Fraction (by
    elimination with fractions)."""
    n = len(rows)
    a = [[Fraction(v) for v in row] + [Fraction(c)] for row, c in zip(rows, constants)]
    for k in range(n):
        pivot = next((i for i in range(k, n) if a[i][k] != 0), None)
        if pivot is None:
            raise ZeroDivisionError("singular")
        a[k], a[pivot] = a[pivot], a[k]
        for i in range(n):
            if i != k and a[i][k] != 0:
                factor = a[i][k] / a[k][k]
                a[i] = [x - factor * y for x, y in zip(a[i], a[k])]
    return [a[i][n] / a[i][i] for i in range(n)]


def cubic(a, b, c, dd):
    """The cubic's discriminant, exactly, for its kind of roots."""
    a, b, c, dd = map(Fraction, (a, b, c, dd))
    return ("cubic", 18 * a * b * c * dd - 4 * b ** 3 * dd + b * b * c * c - 4 * a * c ** 3 - 27 * a * a * dd * dd)


NAMESPACE = {name: value for name, value in vars(mpmath).items() if not name.startswith("_")}
NAMESPACE.update(largest=Fraction(sys.float_info.max), d=d, f=f, as_float32=as_float32, m=m, deg=deg, cosd=cosd, sind=sind, tand=tand,
                 degrees=degrees, solve=solve, cubic=cubic, Fraction=Fraction, factorial=math.factorial,
                 comb=math.comb, perm=math.perm)


# --- Decimals ---------------------------------------------------------------

def rounded(x, digits):
    """x (a Fraction, or an mpf of 80 digits) correctly rounded to that many
    significant digits, ties to even: (sign, integer of the digits,
    exponent of its last digit)."""
    if x == 0:
        return (0, 0, 0)
    exact = x if isinstance(x, Fraction) else Fraction(mpmath.nstr(x, 78, strip_zeros=False, min_fixed=1, max_fixed=0))
    sign, v = (-1 if exact < 0 else 1), abs(exact)
    e = len(str(v.numerator // v.denominator)) - 1 if v >= 1 else -len(str(v.denominator // v.numerator))
    while Fraction(10) ** e > v:
        e -= 1
    while Fraction(10) ** (e + 1) <= v:
        e += 1
    unit = Fraction(10) ** (e - digits + 1)
    q, r = divmod(v, unit)
    if r > unit / 2 or (r == unit / 2 and q % 2 == 1):
        q += 1
    if q == 10 ** digits:
        q, e = q // 10, e + 1
        unit *= 10
    return (sign, q, e - digits + 1)


def decimal_of(text):
    """A number as the report writes it: (sign, integer of its digits,
    exponent of the last digit) and its count of significant digits."""
    match = re.fullmatch(r"(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?", text)
    assert match, f"{text!r} is no number"
    sign = -1 if match.group(1) else 1
    whole, fraction, exponent = match.group(2), match.group(3) or "", int(match.group(4) or 0)
    digits = (whole + fraction).lstrip("0") or "0"
    value = int(whole + fraction)
    last = exponent - len(fraction)
    return (sign if value else 0, value, last), len(digits)


def same(a, b):
    """Two (sign, digits, exponent) triples of one value."""
    return Fraction(a[0] * a[1]) * Fraction(10) ** a[2] == Fraction(b[0] * b[1]) * Fraction(10) ** b[2]


def value_of(triple):
    return Fraction(triple[0] * triple[1]) * Fraction(10) ** triple[2]


def ulp(t, kind):
    """The gap between neighbouring numbers of the type in t's binade."""
    precision, least, top = (24, -149, 128) if kind == "float" else (53, -1074, 1024)
    v = abs(Fraction(t) if isinstance(t, Fraction) else Fraction(mpmath.nstr(t, 78, min_fixed=1, max_fixed=0)))
    e = v.numerator.bit_length() - v.denominator.bit_length()
    if Fraction(2) ** e > v:
        e -= 1
    e = min(e, top - 1)
    return Fraction(2) ** max(e - precision + 1, least)


def two_digits_allow(figure, low, high):
    """The figure (two significant digits, as written) is the rounding of a
    value between low and high."""
    (sign, digits, last), _ = decimal_of(figure.lstrip("+"))
    value = value_of((sign, digits, last))
    half = Fraction(10) ** last / 2
    low, high = min(low, high), max(low, high)
    return value - half <= high and value + half >= low


# --- The table ---------------------------------------------------------------

LINE = re.compile(r"calculator: (?P<name>.*?): printed (?P<printed>\S+?)(?: \(held (?P<held>\S+)\))?"
                  r"(?:, (?P<rest>.*))?$")


def cases():
    params, ids = [], []
    for table in sorted(TABLES.glob("*.txt")):
        for case in run_cases.parse(table, extra=("line",)):
            params.append(case)
            ids.append(f"{table.stem}: {case['name']}")
    return params, ids


def pytest_generate_tests(metafunc):
    if "case" in metafunc.fixturenames:
        params, ids = cases()
        metafunc.parametrize("case", params, ids=ids)


def expected(case):
    """The case's lines: (name, truth or None, type, words)."""
    lines = []
    for text in case["line"]:
        fields = [field.strip() for field in text.split("|")]
        assert len(fields) == 4, f"{case['where']}: a line needs NAME | TRUTH | TYPE | WORDS"
        name, truth, kind, words = fields
        value = None if truth == "none" else eval(truth, NAMESPACE)  # noqa: S307 (the tables' own text)
        lines.append((name, value, kind, words))
    return lines


def check_cubic(line, truth, words):
    kind, delta = truth
    assert kind == "cubic"
    sign = (delta > 0) - (delta < 0)
    said = {1: "3 distinct real roots", 0: "multiple roots, all real", -1: "1 real root and 2 complex conjugate ones"}
    assert f"true: {said[sign]}" in line, line
    shown = re.search(r"the discriminant is (\S+)\)", line)
    assert shown, line
    number, count = decimal_of(shown.group(1))
    assert same(number, rounded(delta, 6)), f"discriminant {shown.group(1)}, truly {float(delta)!r}: {line}"
    assert words in line, line


def check_line(line, stdout, name, truth, kind, words):
    match = LINE.match(line)
    assert match, f"not a report line: {line!r}"
    assert match.group("name") == name, line
    printed, held, rest = match.group("printed"), match.group("held"), match.group("rest") or ""
    assert printed.encode() in stdout, f"{printed} is not in the output: {line}"
    assert words in line, f"{words!r} not in {line!r}"
    if truth is None:
        assert rest.startswith("no true value: "), line
        return
    assert not rest.startswith("no true value"), line
    true_text = re.match(r"true (\S+?)(,|;|$)", rest)
    assert true_text, line
    shown, count = decimal_of(true_text.group(1))
    # Six digits are written as the calculator writes numbers, trailing
    # zeros dropped; more than six, every one.
    count = max(count, 6)
    exact_integer = kind == "int" and isinstance(truth, int)
    if exact_integer and abs(truth) < 10 ** 30:
        assert value_of(shown) == truth, f"true {true_text.group(1)}, truly {truth}: {line}"
    else:
        truth_value = Fraction(truth) if isinstance(truth, int) else truth
        assert same(shown, rounded(truth_value, count)), f"true {true_text.group(1)}, truly {mpmath.nstr(m(truth_value), 30)}: {line}"
        if count > 6 and printed not in ("inf", "-inf", "nan"):
            assert held, f"more than six digits with no held value: {line}"
            assert same(decimal_of(printed)[0], rounded(truth_value, 6)), f"more digits where the six differ: {line}"
    if printed in ("inf", "-inf", "nan"):
        assert "error" not in rest.split(";")[0], f"an error figure for {printed}: {line}"
        return
    t = truth if isinstance(truth, Fraction) else Fraction(truth) if isinstance(truth, int) else \
        Fraction(mpmath.nstr(truth, 78, min_fixed=1, max_fixed=0))
    figures = rest.split(";")[0]
    if "no error" in figures:
        assert same(decimal_of(printed)[0], rounded(t, 6)), line
        return
    # The held value as shown, and how far the held number may lie from it.
    near, digits = decimal_of(held or printed)
    h = value_of(near)
    if kind == "int":
        spread = Fraction(0)
    elif near[1] == 0:
        spread = Fraction(0)
    else:
        spread = Fraction(10) ** near[2] / 2
    if kind == "int":
        off = re.search(r"\(off by (-?\d+)\)", figures)
        if abs(t) < 10 ** 30 and off:
            assert int(off.group(1)) == h - t, line
    error = re.search(r"(relative|absolute) error ([+-]\S+?)( |$)", figures)
    assert error, line
    if t == 0:
        assert error.group(1) == "absolute", line
        assert two_digits_allow(error.group(2), h - spread, h + spread), line
        return
    assert error.group(1) == "relative", line
    assert two_digits_allow(error.group(2), (h - spread - t) / t, (h + spread - t) / t), \
        f"relative error {error.group(2)}, but {float((h - t) / t):.3g} from the digits shown: {line}"
    if kind in ("double", "float"):
        size = re.search(r"\((\S+) ulp of an? (double|float)\)", figures)
        assert size and size.group(2) == kind, line
        gap = ulp(t, kind)
        assert two_digits_allow(size.group(1), (abs(h - t) - spread) / gap, (abs(h - t) + spread) / gap), \
            f"{size.group(1)} ulp, but {float(abs(h - t) / gap):.3g} from the digits shown: {line}"


def test_report(calculator_scripted, case):
    proc = run_cases.execute(calculator_scripted, dict(case, args=["--accuracy"]))
    assert proc is not None, f"{case['where']}: timed out"
    assert proc.status == case["status"], proc.stderr
    lines = proc.stderr.decode().splitlines()
    wanted = expected(case)
    assert len(lines) == len(wanted), f"{case['where']}: {len(wanted)} lines wanted, the report:\n" + "\n".join(lines)
    for line, (name, truth, kind, words) in zip(lines, wanted):
        if isinstance(truth, tuple):
            assert line.startswith(f"calculator: {name}: printed "), line
            check_cubic(line, truth, words)
        else:
            check_line(line, proc.stdout, name, truth, kind, words)


if __name__ == "__main__":
    raise SystemExit(pytest.main([__file__]))
