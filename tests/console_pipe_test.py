"""The console through pipes, as another program drives it.

Prompts: standard input and standard output are pipes, and each reply is
written only once its prompt has come through, so a prompt still held in
the program's buffer while it waits for input stops the run (the wait for
it has a deadline, no fixed sleep). Prompts that end without a line end
(Matrix's, whose key wait then takes the end of the last reply's line) and
a Linear Eqn table of three equations typed row by row; then the whole
output, byte for byte, as the same replies written at once give it.

Long numbers: a reply of 100 megabytes of digits (a Matrix choice as an
int, Add's first number as a double, an exponent of endless digits) is
read in memory that does not grow with it: the peak resident size of the
run (from wait4) stays within 16 megabytes of a run with a short reply,
and the output is what a reply three megabytes long gives.

"""

import dataclasses
import os
import select
import subprocess
import threading
import time

import pytest

DEADLINE = 20  # seconds for anything to come through


def environment(click):
    env = dict(os.environ, KEYPAD_CLICK=click)
    env.pop("KEYPAD_LOG", None)
    return env


@dataclasses.dataclass
class Exchange:
    name: str
    button: str
    prompts: list  # what must have come through before each reply
    replies: list


EXCHANGES = [
    Exchange("Matrix product: prompts without line ends", "Matrix",
             [b"Give choice 1.Addition 2.Subtraction 3.Multiplication\n", b"Enter rows and columns of first matrix:",
              b"Enter rows and columns of second matrix:", b"\nEnter first matrix:\n", b"\nEnter second matrix:\n"],
             # The key wait after the product takes the end of the last line.
             [b"3\n", b"1 2\n", b"2 1\n", b"6 7\n", b"2 3\n"]),
    Exchange("Linear Eqn typed row by row", "Linear Eqn",
             [b"Enter the number of equations involved\n",
              b"Give the coefficient matrix of the simultaneous linear equations\n", b"", b"",
              b"Guve the constant matrix\n"],
             [b"3\n", b"1 1 1\n", b"2 -1 1\n", b"1 2 -1\n", b"6 3 2\n"]),
    Exchange("Quad Eqn: a prompt for each coefficient", "Quad Eqn",
             [b"Enter the value of a\n", b"Enter the value of b\n", b"Enter the value of c\n"],
             [b"1\n", b"-3\n", b"2\n"]),
]


@pytest.mark.parametrize("exchange", EXCHANGES, ids=[e.name for e in EXCHANGES])
def test_every_prompt_comes_through_before_its_reply(exchange, calculator_scripted, key):
    program = calculator_scripted
    click = "%d,%d" % key[exchange.button].centre
    proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment(click))
    seen = b""
    try:
        for expected, reply in zip(exchange.prompts, exchange.replies, strict=True):
            until = time.monotonic() + DEADLINE
            while not seen.endswith(expected):
                left = until - time.monotonic()
                ready, _, _ = select.select([proc.stdout], [], [], max(0.0, left))
                if not ready:
                    pytest.fail(f"waited {DEADLINE} s for {expected!r} before replying {reply!r}; "
                                f"came through: {seen!r}")
                chunk = os.read(proc.stdout.fileno(), 65536)
                if not chunk:
                    pytest.fail(f"the output ended before {expected!r}; came through: {seen!r}")
                seen += chunk
            proc.stdin.write(reply)
            proc.stdin.flush()
        proc.stdin.close()
        rest = proc.stdout.read()
        status = proc.wait(timeout=DEADLINE)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    all_at_once = subprocess.run([program], input=b"".join(exchange.replies), capture_output=True,
                                 env=environment(click), timeout=DEADLINE)
    assert (status, seen + rest) == (0, all_at_once.stdout)


@dataclasses.dataclass
class LongReply:
    name: str
    button: str
    head: bytes
    repeated: bytes
    tail: bytes


LONG_REPLIES = [
    LongReply("Add's first number, endless ones", "Add(+)", b"", b"1", b"\n2\n"),
    LongReply("Add's first number, zeros after the point", "Add(+)", b"0.", b"0", b"7\n2\n"),
    LongReply("Add's first number, an exponent of endless zeros", "Add(+)", b"1e", b"0", b"5\n2\n"),
    LongReply("a Matrix choice of endless digits", "Matrix", b"", b"3", b"\n"),
    LongReply("blank lines before Add's first number", "Add(+)", b"", b"\n", b"4\n2\n"),
]

MEGABYTE = 1 << 20


def run_feeding(program, click, head, repeated, count, tail):
    """Runs the program with the reply written into a pipe as it reads it;
    (status, stdout, peak resident kilobytes)."""
    proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment(click))

    def feed():
        try:
            proc.stdin.write(head)
            block = repeated * MEGABYTE
            for _ in range(count // MEGABYTE):
                proc.stdin.write(block)
            proc.stdin.write(repeated * (count % MEGABYTE) + tail)
            proc.stdin.close()
        except BrokenPipeError:
            pass

    writer = threading.Thread(target=feed)
    writer.start()
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    writer.join()
    return proc.returncode, out, usage.ru_maxrss


@pytest.mark.parametrize("reply", LONG_REPLIES, ids=[r.name for r in LONG_REPLIES])
def test_a_long_number_in_bounded_memory(reply, calculator_scripted, key):
    program = calculator_scripted
    click = "%d,%d" % key[reply.button].centre
    short = run_feeding(program, click, b"", b"", 0, b"1\n1\n")
    compared = run_feeding(program, click, reply.head, reply.repeated, 3 * MEGABYTE, reply.tail)
    long = run_feeding(program, click, reply.head, reply.repeated, 100 * MEGABYTE, reply.tail)
    assert short[0] == 0 and compared[0] == 0, (short, compared)
    assert long[:2] == compared[:2], f"100 MB: {long[:2]!r}; 3 MB: {compared[:2]!r}"
    grown = long[2] - short[2]
    assert grown < 16 * 1024, f"the peak resident size grew by {grown} KB reading 100 MB"
