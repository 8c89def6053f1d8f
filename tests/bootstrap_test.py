#!/usr/bin/env python3
"""scripts/bootstrap.sh before it installs or builds anything: its command
line, a user with neither root nor sudo, who is told what to install, and a
user whom sudo refuses.

usage: bootstrap_test.py

Each case runs the script with apt-get, dpkg-query, cmake, sudo and id
replaced on PATH by stand-ins that log their calls, so nothing is installed
or built whatever the script does; the log shows what it tried.
"""

import os
import pathlib
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parent.parent
SCRIPT = REPO / "scripts" / "bootstrap.sh"
RUN_PACKAGES = "cmake g++ make pkg-config libfltk1.3-dev libncurses-dev"

# Stand-ins. dpkg-query knows no package; id says a user (uid 1000) runs it.
STAND_INS = {
    "apt-get": "exit 100",
    "dpkg-query": "exit 1",
    "cmake": "exit 1",
    "sudo": "exit 1",
    "id": 'if [ "${1-}" = -u ]; then echo 1000; else exec /usr/bin/id "$@"; fi',
}


def make_path(root, with_sudo):
    """A PATH directory: every program of the system's, but the stand-ins
    in place of the real ones, and no sudo at all unless with_sudo."""
    bin_dir = pathlib.Path(root, "bin")
    bin_dir.mkdir()
    log = pathlib.Path(root, "calls")
    for name, body in STAND_INS.items():
        if name == "sudo" and not with_sudo:
            continue
        stand_in = bin_dir / name
        stand_in.write_text(f'#!/bin/bash\necho "{name} $*" >> {log}\n{body}\n')
        stand_in.chmod(0o755)
    for directory in ("/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"):
        if not os.path.isdir(directory):
            continue
        for entry in os.scandir(directory):
            link = bin_dir / entry.name
            if entry.name not in STAND_INS and not link.exists() and not link.is_symlink():
                link.symlink_to(entry.path)
    return str(bin_dir), log


def run(args, with_sudo=False):
    with tempfile.TemporaryDirectory() as root:
        path, log = make_path(root, with_sudo)
        env = {"PATH": path, "HOME": root, "LC_ALL": "C"}
        done = subprocess.run(["bash", str(SCRIPT), *args], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)
        calls = log.read_text().splitlines() if log.exists() else []
        return done.returncode, done.stdout.decode(), done.stderr.decode(), calls


USAGE = "Usage: bash scripts/bootstrap.sh [run|test]\n"
MISSING = "bootstrap.sh: these Debian packages are missing: "


def check_usage(args, problems):
    """--help: the usage on standard output, status 0. Anything else: one
    line saying what is wrong, then the usage, on standard error, status 2."""
    status, out, err, calls = run(args)
    if args == ["--help"]:
        if (status, err) != (0, "") or not out.startswith(USAGE):
            problems.append(f"status {status}, {out[:60]!r}, {err!r}; expected 0 and the usage")
    else:
        first, _, rest = err.partition("\n")
        if status != 2 or out or not first.startswith("bootstrap.sh: ") or not rest.startswith(USAGE):
            problems.append(f"status {status}, {out!r}, {err[:120]!r}; expected 2, a message and the usage")
    return calls


def check_no_sudo(args, problems):
    """No root, no sudo: status 1, the missing packages named with the
    command that installs them, nothing tried but looking."""
    status, out, err, calls = run(args)
    lines = err.splitlines()
    if status != 1 or out or len(lines) != 2 or not lines[0].startswith(MISSING + RUN_PACKAGES):
        problems.append(f"status {status}, {out!r}, {err!r}; expected 1 and two lines naming the packages")
    elif "apt-get install --no-install-recommends " + RUN_PACKAGES not in lines[1]:
        problems.append(f"no command to run as root in {lines[1]!r}")
    elif args == ["run"] and lines[0] != MISSING + RUN_PACKAGES:
        problems.append(f"run names more than it needs: {lines[0]!r}")
    elif args == ["test"] and not {"python3", "libgtest-dev", "xvfb", "groff"} <= set(lines[0].split()):
        problems.append(f"test does not name what the tests need: {lines[0]!r}")
    return [call for call in calls if not call.startswith(("dpkg-query ", "id "))]


def check_sudo_refused(args, problems):
    """sudo there but refusing (not in sudoers, no password): status 1 and
    the command to run as root; apt-get never reached, nothing built."""
    status, out, err, calls = run(args, with_sudo=True)
    if status != 1 or "bootstrap.sh: as root: apt-get update && apt-get install --no-install-recommends " \
            + RUN_PACKAGES not in err:
        problems.append(f"status {status}, {err!r}; expected 1 and the command to run as root")
    tried = [call for call in calls if not call.startswith(("dpkg-query ", "id "))]
    if not tried or not tried[0].startswith("sudo env DEBIAN_FRONTEND=noninteractive apt-get"):
        problems.append(f"sudo not asked first: {tried}")
    return [call for call in tried if not call.startswith("sudo ")]


# arguments, the check, what may be called
CASES = [
    (["--help"], check_usage),
    (["--hel"], check_usage),
    (["bogus"], check_usage),
    (["run", "test"], check_usage),
    (["--help", "run"], check_usage),
    ([""], check_usage),
    (["run"], check_no_sudo),
    (["test"], check_no_sudo),
    (["run"], check_sudo_refused),
]


def main():
    failed = 0
    for args, check in CASES:
        problems = []
        calls = check(args, problems)
        if calls:
            problems.append(f"it ran {calls}")
        if problems:
            failed += 1
            print(f"FAIL bootstrap.sh {args}: " + "; ".join(problems))
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
