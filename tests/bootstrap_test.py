"""scripts/bootstrap.sh with stand-ins for apt-get, dpkg-query, sudo, id,
cmake, ctest and npm: its command line; a user with neither root nor sudo, or
refused by sudo, who is told what to install; the package lists updated
before installing; the parallel levels it is given; and the summary of the
test mode, stage by stage.

Each run copies the script into a fresh tree of its own, beside stand-ins
for scripts/check-architectures.sh and scripts/extra-checks.sh, so nothing
is installed or built whatever the script does; every stand-in logs its call, and the log shows what the script tried.

Run with: /usr/bin/python3 -m pytest tests/bootstrap_test.py
"""

import dataclasses
import os
import pathlib
import re
import shlex
import shutil
import subprocess

import pytest

REPO = pathlib.Path(__file__).resolve().parent.parent
SCRIPT = REPO / "scripts" / "bootstrap.sh"
AXE = REPO / "tests" / "web" / "axe"
RUN_PACKAGES = ("cmake g++ make pkg-config libfltk1.3-dev libncurses-dev libpng-dev libmpfr-dev"
                " libatk1.0-dev libatk-bridge2.0-dev")
WEB_PACKAGES = "cmake make emscripten python3 autoconf automake libtool dpkg-dev"
USAGE = "Usage: bash scripts/bootstrap.sh [run|test|web]\n"
MISSING = "bootstrap.sh: these Debian packages are missing: "
STAGES = ["main build", "main tests", "release build", "release tests",
          "sanitizer build", "sanitizer tests", "web build", "web tests", "architectures", "extra checks"]
# The stages that are scripts of their own, each with a stand-in.
SCRIPTS = {"architectures": "check-architectures.sh", "extra checks": "extra-checks.sh"}
# The build folder of each build stage.
FOLDERS = {"main": "build", "release": "build-release", "sanitizer": "build-asan", "web": "build-web"}


@dataclasses.dataclass
class Machine:
    """What the stand-ins make of the machine."""
    uid: int = 1000
    sudo: str = "none"            # none: not installed; works; refuses
    installed: bool = False       # every package installed from the start
    unavailable: tuple = ()       # packages that apt-get cannot install
    failing: tuple = ()           # stages whose command fails
    ctest_not_run: dict = dataclasses.field(default_factory=dict)   # folder: CTest's lines
    cmake_notes: dict = dataclasses.field(default_factory=dict)     # folder: configure's lines
    extra_output: str = "== extra checks\npassed: manual\n"
    architectures_output: str = "== architectures\ns390x: passed, 1 s\n"
    npm_fails: bool = False       # npm ci cannot install (no registry, no cache)
    env: dict = dataclasses.field(default_factory=dict)


@dataclasses.dataclass
class Call:
    name: str
    args: list
    parallel: str       # CMAKE_BUILD_PARALLEL_LEVEL as the program saw it
    ctest_parallel: str


@dataclasses.dataclass
class Result:
    status: int
    out: str
    err: str
    calls: list

    def tried(self):
        """The calls besides looking: dpkg-query and id."""
        return [c for c in self.calls if c.name not in ("dpkg-query", "id")]

    def summary(self):
        _, found, rest = self.out.partition("\n== summary\n")
        assert found, f"no summary in {self.out[-800:]!r}"
        return rest.splitlines()


def stand_ins(root, machine):
    """Shell bodies of the stand-ins, each after a line that logs the call."""
    state = root / "installed"
    if machine.installed:
        state.touch()
    cmake = ['dir=""; build=""',
             'while [ $# -gt 0 ]; do case "$1" in -B) dir=$2; shift ;; --build) build=$2; dir=$2; shift ;; esac; shift; done']
    for folder, lines in machine.cmake_notes.items():
        cmake.append(f'[ -n "$build" ] || [ "$dir" != {folder} ] || printf %s {shlex.quote(lines)}')
    ctest = ['dir=""',
             'while [ $# -gt 0 ]; do case "$1" in --test-dir) dir=$2; shift ;; esac; shift; done',
             'echo "100% tests passed, 0 tests failed out of 3"']
    for folder, lines in machine.ctest_not_run.items():
        ctest.append(f'[ "$dir" != {folder} ] || printf %s {shlex.quote(lines)}')
    # A failing build stage: its cmake --build fails; a failing tests stage: its ctest.
    for stage, what in {tuple(s.split()) for s in machine.failing if s not in SCRIPTS}:
        folder = FOLDERS[stage]
        if what == "build":
            cmake.append(f'[ -z "$build" ] || [ "$dir" != {folder} ] || exit 1')
        elif what == "tests":
            ctest.append(f'[ "$dir" != {folder} ] || exit 8')
    unavailable = " ".join(machine.unavailable)
    bodies = {
        "apt-get": f'case " $* " in *" install "*) for p in {unavailable}; do case " $* " in *" $p "*) exit 100 ;; esac; done;'
                   f' touch {state} ;; esac',
        "dpkg-query": f'for p in {unavailable}; do [ "${{@: -1}}" != "$p" ] || exit 1; done;'
                      f' [ -e {state} ] || exit 1; echo "install ok installed"',
        "id": f'if [ "${{1-}}" = -u ]; then echo {machine.uid}; else exec /usr/bin/id "$@"; fi',
        "cmake": "\n".join(cmake),
        "ctest": "\n".join(ctest),
        "npm": f'pwd >> {root / "npm-folders"}; exit {1 if machine.npm_fails else 0}',
    }
    if machine.sudo == "works":
        bodies["sudo"] = 'exec "$@"'
    elif machine.sudo == "refuses":
        bodies["sudo"] = "exit 1"
    return bodies


def run(args, machine=None, tmp_path=None):
    machine = machine or Machine()
    root = tmp_path
    tree = root / "tree"
    (tree / "scripts").mkdir(parents=True)
    shutil.copy(SCRIPT, tree / "scripts" / "bootstrap.sh")
    shutil.copytree(SCRIPT.parent / "lib", tree / "scripts" / "lib")
    shutil.copytree(AXE, tree / AXE.relative_to(REPO))
    for stage, name in SCRIPTS.items():
        script = tree / "scripts" / name
        status = 1 if stage in machine.failing else 0
        output = machine.extra_output if stage == "extra checks" else machine.architectures_output
        script.write_text(f"#!/bin/bash\nprintf %s {shlex.quote(output)}\nexit {status}\n")
        script.chmod(0o755)

    bin_dir = root / "bin"
    bin_dir.mkdir()
    log = root / "calls"
    bodies = stand_ins(root, machine)
    for name, body in bodies.items():
        stand_in = bin_dir / name
        stand_in.write_text(
            "#!/bin/bash\n"
            f'printf "%s\\t%s\\t%s\\t%s\\n" {name} "${{CMAKE_BUILD_PARALLEL_LEVEL-unset}}" '
            f'"${{CTEST_PARALLEL_LEVEL-unset}}" "$*" >> {log}\n{body}\n')
        stand_in.chmod(0o755)
    left_out = {"sudo"} if machine.sudo == "none" else set()
    for directory in ("/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"):
        if not os.path.isdir(directory):
            continue
        for entry in os.scandir(directory):
            link = bin_dir / entry.name
            if entry.name not in bodies and entry.name not in left_out and not os.path.lexists(link):
                link.symlink_to(entry.path)

    env = {"PATH": str(bin_dir), "HOME": str(root), "LC_ALL": "C", **machine.env}
    done = subprocess.run(["bash", str(tree / "scripts" / "bootstrap.sh"), *args], cwd=root, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    calls = []
    if log.exists():
        for line in log.read_text().splitlines():
            name, parallel, ctest_parallel, rest = line.split("\t")
            calls.append(Call(name, rest.split(), parallel, ctest_parallel))
    return Result(done.returncode, done.stdout.decode(), done.stderr.decode(), calls)


def nproc():
    return int(subprocess.run(["nproc"], capture_output=True, check=True).stdout)


def effective_jobs(call):
    """How many jobs CMake runs a `cmake --build` with, as CMake reads its
    arguments and environment (None: the native tool's own default)."""
    from_env = int(call.parallel) if call.parallel.isdigit() else None
    args = call.args
    for i, arg in enumerate(args):
        if arg in ("--parallel", "-j"):
            following = args[i + 1] if i + 1 < len(args) else ""
            return int(following) if following.isdigit() else from_env
        m = re.fullmatch(r"(?:--parallel=?|-j)(\d+)", arg)
        if m:
            return int(m.group(1))
    return from_env


# ---- The command line ---------------------------------------------------------

@pytest.mark.parametrize("args", [["--help"], ["--hel"], ["bogus"], ["run", "test"], ["--help", "run"], [""]],
                         ids=["help", "abbreviated", "unknown", "two-commands", "help-and-more", "empty"])
def test_usage(args, tmp_path):
    """--help: the usage on standard output, status 0. Anything else: one
    line saying what is wrong, then the usage, on standard error, status 2.
    Nothing is looked up, installed or built."""
    r = run(args, tmp_path=tmp_path)
    if args == ["--help"]:
        assert (r.status, r.err) == (0, "")
        assert r.out.startswith(USAGE)
    else:
        first, _, rest = r.err.partition("\n")
        assert (r.status, r.out) == (2, "")
        assert first.startswith("bootstrap.sh: ")
        assert rest.startswith(USAGE)
    assert r.calls == []


# ---- Installing -------------------------------------------------------------

@pytest.mark.parametrize("mode", ["run", "test", "web"])
def test_without_root_or_sudo_the_packages_are_named(mode, tmp_path):
    """No root, no sudo: status 1, the missing packages named with the
    command that installs them, nothing tried but looking."""
    r = run([mode], tmp_path=tmp_path)
    lines = r.err.splitlines()
    assert (r.status, r.out, len(lines)) == (1, "", 2), r.err
    if mode == "web":
        assert lines[0] == MISSING + WEB_PACKAGES, "web names other than what the page needs"
        assert r.tried() == []
        return
    assert lines[0].startswith(MISSING + RUN_PACKAGES)
    assert "apt-get install --no-install-recommends " + RUN_PACKAGES in lines[1]
    if mode == "run":
        assert lines[0] == MISSING + RUN_PACKAGES, "run names more than it needs"
    else:
        assert {"python3", "python3-pytest", "libgtest-dev", "xvfb", "groff"} <= set(lines[0].split())
    assert r.tried() == []


def test_refused_by_sudo(tmp_path):
    """sudo there but refusing (not in sudoers, no password): status 1 and
    the command to run as root; apt-get never reached, nothing built."""
    r = run(["run"], Machine(sudo="refuses"), tmp_path)
    assert r.status == 1
    assert ("bootstrap.sh: as root: apt-get update && apt-get install --no-install-recommends "
            + RUN_PACKAGES) in r.err
    tried = r.tried()
    assert tried and tried[0].name == "sudo" and tried[0].args[:3] == ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get"]
    assert [c.name for c in tried] == ["sudo"]


@pytest.mark.parametrize("machine", [Machine(uid=0), Machine(sudo="works")], ids=["root", "sudo"])
def test_package_lists_updated_before_installing(machine, tmp_path):
    """A fresh machine has no package lists (or stale ones): apt-get update
    first, then the install of what is missing, through sudo when not root;
    then the build."""
    r = run(["run"], machine, tmp_path)
    apt = [c for c in r.calls if c.name == "apt-get"]
    verbs = [[a for a in c.args if a in ("update", "install")] for c in apt]
    assert verbs == [["update"], ["install"]], [c.args for c in apt]
    assert apt[1].args[-len(RUN_PACKAGES.split()):] == RUN_PACKAGES.split()
    sudo = [c for c in r.calls if c.name == "sudo"]
    assert len(sudo) == (0 if machine.uid == 0 else 2)
    names = [c.name for c in r.tried() if c.name != "sudo"]
    assert names[:2] == ["apt-get", "apt-get"] and "cmake" in names[2:]


# ---- Parallel levels --------------------------------------------------------

@pytest.mark.parametrize("mode", ["run", "test"])
@pytest.mark.parametrize("given", [True, False], ids=["levels-given", "levels-unset"])
def test_parallel_levels(mode, given, tmp_path):
    """Every build runs with CMAKE_BUILD_PARALLEL_LEVEL jobs and every CTest
    run with CTEST_PARALLEL_LEVEL when they are set; with all cores when not."""
    cores = nproc()
    build_level, test_level = cores + 3, cores + 5
    env = {"CMAKE_BUILD_PARALLEL_LEVEL": str(build_level), "CTEST_PARALLEL_LEVEL": str(test_level)} if given else {}
    r = run([mode], Machine(installed=True, env=env), tmp_path)
    builds = [c for c in r.calls if c.name == "cmake" and "--build" in c.args]
    assert len(builds) == (1 if mode == "run" else 4)
    for call in builds:
        assert effective_jobs(call) == (build_level if given else cores), call
    tests = [c for c in r.calls if c.name == "ctest"]
    assert len(tests) == (0 if mode == "run" else 4)
    for call in tests:
        jobs = [a for a in call.args if a.startswith("-j")]
        assert jobs == [f"-j{test_level if given else cores}"], call


# ---- The summary of the test mode -------------------------------------------

def test_every_stage_passed(tmp_path):
    """All well: one "passed:" line naming every stage in order, status 0."""
    r = run(["test"], Machine(installed=True), tmp_path)
    assert r.status == 0, r.out[-2000:]
    assert r.summary() == ["passed: " + ", ".join(STAGES)]
    for stage in STAGES:
        assert f"\n== {stage}\n" in r.out


def test_readme_names_every_stage(tmp_path):
    """The README's list of what the test command runs names each stage as
    the summary prints it."""
    r = run(["test"], Machine(installed=True), tmp_path)
    printed = r.summary()[0].removeprefix("passed: ").split(", ")
    readme = (REPO / "README.md").read_text()
    tests = readme.split("\n## Tests\n", 1)[1].split("\n## ", 1)[0]
    for stage in printed:
        assert f"**{stage}**" in tests, f"the README's Tests section does not name the stage {stage!r}"


@dataclasses.dataclass
class Failing:
    stage: str
    not_run: list


@pytest.mark.parametrize("case", [
    Failing("main build", ["main tests (the main build failed)", "extra checks (the main build failed)"]),
    Failing("main tests", []),
    Failing("release build", ["release tests (the release build failed)"]),
    Failing("release tests", []),
    Failing("sanitizer build", ["sanitizer tests (the sanitizer build failed)"]),
    Failing("sanitizer tests", []),
    Failing("web build", ["web tests (the web build failed)"]),
    Failing("web tests", []),
    Failing("architectures", []),
    Failing("extra checks", []),
], ids=lambda c: c.stage.replace(" ", "-"))
def test_a_failed_stage_is_named(case, tmp_path):
    """A stage that fails is named on the summary's "failed:" line, what
    needed it on "not run:" lines; every other stage still runs and passes,
    and the status is 1."""
    r = run(["test"], Machine(installed=True, failing=(case.stage,)), tmp_path)
    assert r.status == 1
    summary = r.summary()
    assert summary[-1] == f"failed: {case.stage}", summary
    assert [line for line in summary if line.startswith("not run: ")] == ["not run: " + n for n in case.not_run]
    skipped_stages = {n.split(" (")[0] for n in case.not_run}
    passed = [s for s in STAGES if s != case.stage and s not in skipped_stages]
    assert summary[0] == "passed: " + ", ".join(passed)


def test_skips_are_named(tmp_path):
    """What CMake leaves out while configuring, what CTest lists but does not
    run, and what the architectures and the extra checks skip: each a
    "skipped:" line of the summary, with its stage."""
    machine = Machine(
        installed=True,
        cmake_notes={"build-asan": "-- skipped: real-window tests, Xvfb not found (Debian package xvfb)\n"},
        ctest_not_run={"build": "\nThe following tests did not run:\n"
                                "\t 12 - window.press (Disabled)\n\t 13 - window.scale (Disabled)\n\n"},
        architectures_output="\n== i386\nskipped: i386: ConsoleOutput.ToAFullDevice, its death test hangs\n",
        extra_output="\n== extra checks\npassed: manual\nskipped: fuzz: libFuzzer runs, clang is not installed\n")
    r = run(["test"], machine, tmp_path)
    assert r.status == 0
    assert r.summary() == [
        "passed: " + ", ".join(STAGES),
        "skipped: main tests: window.press (Disabled), window.scale (Disabled), listed but not run by CTest",
        "skipped: real-window tests, Xvfb not found (Debian package xvfb)",
        "skipped: architectures: i386: ConsoleOutput.ToAFullDevice, its death test hangs",
        "skipped: extra checks: fuzz: libFuzzer runs, clang is not installed",
    ]


@pytest.mark.parametrize("unavailable, stages, skip", [
    (("emscripten",), [s for s in STAGES if not s.startswith("web ")],
     "skipped: web build and tests, emscripten could not be installed (Debian packages " + WEB_PACKAGES + ")"),
    (("chromium",), STAGES, None),
], ids=["without-emscripten", "without-chromium"])
def test_web_stages_without_their_packages(unavailable, stages, skip, tmp_path):
    """Where emscripten cannot be installed, the web stages are skipped and
    the summary says so; where only the browser cannot be, the web stages
    still run (the browser tests skip themselves). Nothing else changes."""
    r = run(["test"], Machine(uid=0, unavailable=unavailable), tmp_path)
    summary = r.summary()
    assert r.status == 0, r.out[-2000:] + r.err[-2000:]
    assert summary[0] == "passed: " + ", ".join(stages)
    assert [line for line in summary if line.startswith("skipped: web")] == ([skip] if skip else [])


@pytest.mark.parametrize("npm_fails", [False, True], ids=["installed", "npm-fails"])
def test_axe_installed_for_the_audit(npm_fails, tmp_path):
    """The test mode installs axe-core for the page's audit with npm ci,
    from the lock file copied into build-web/axe, before the web tests.
    Where npm cannot install it, one line says so and every stage still
    runs and passes (the audit then says itself that it is skipped)."""
    r = run(["test"], Machine(installed=True, npm_fails=npm_fails), tmp_path)
    assert r.status == 0, r.out[-2000:]
    assert r.summary() == ["passed: " + ", ".join(STAGES)]
    axe = tmp_path / "tree" / "build-web" / "axe"
    assert (axe / "package-lock.json").read_bytes() == (AXE / "package-lock.json").read_bytes()
    assert (tmp_path / "npm-folders").read_text().split() == [str(axe)]
    npm = [i for i, c in enumerate(r.calls) if c.name == "npm"]
    web_tests = next(i for i, c in enumerate(r.calls) if c.name == "ctest" and "build-web" in c.args)
    assert len(npm) == 1 and r.calls[npm[0]].args[0] == "ci" and npm[0] < web_tests
    said = "could not install axe-core with npm" in r.err
    assert said == npm_fails, r.err
