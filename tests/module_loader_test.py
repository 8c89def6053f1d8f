"""The loader of the program's modules, tried as a local attacker would try
it: a copy of the program in a tree of its own (TREE/bin/calculator), with
modules planted where it looks for them (the installed place beside bin/,
then bin/kits/), files and folders on the way given to another user or left
writable by others, links on the way, modules of another version, and a
file swapped the moment the program loads it.

The module planted is the tests' own (PLANTED_MODULE): `--window` with a
display named tries the window's module, whose probe then says from which
file it was mapped, so the message names the file the program loaded. The
cases that give a file to another user (chown) need root; without it they
are skipped, and said to be.
"""

import os
import pathlib
import shutil
import subprocess
from typing import Callable, NamedTuple

import pytest

import keypad

OTHER_USER = 65534
LOADED = "calculator: cannot open the display: the planted module, mapped from {}\n"
REFUSED = "calculator: cannot show the keypad in a window: {}\n"
NOT_FOUND = "its module {file} is not found (looked in {tree.installed} and in {tree.kits})"
STALE_OPENED = "the stale module is opened\n"


def from_ctest(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.fail(f"{variable} is not set (CTest sets it; see tests/CMakeLists.txt)", pytrace=False)
    return value


class Tree:
    """A copy of the program with nothing beside it: bin/calculator, and the
    two places it looks in for the module `window`."""

    def __init__(self, root, program):
        # As the program sees its own folder: every link resolved.
        root.mkdir()
        self.root = root.resolve()
        self.bin = self.root / "bin"
        self.bin.mkdir()
        shutil.copy2(program, self.bin / "calculator")
        self.installed = pathlib.Path(os.path.normpath(self.bin / from_ctest("MODULE_DIR")))
        self.kits = self.bin / "kits"
        self.file = f"window-{from_ctest('MODULE_VERSION')}.so"
        self.module = self.kits / self.file

    def plant(self, folder, module=None, name=None):
        """MODULE (the planted one by default) as FOLDER/NAME (this version's
        window module by default), readable by all, written by its owner."""
        folder.mkdir(parents=True, exist_ok=True)
        path = folder / (name or self.file)
        shutil.copyfile(module or from_ctest("PLANTED_MODULE"), path)
        path.chmod(0o644)
        return path

    def run(self, **environment):
        done = subprocess.run([self.bin / "calculator", "--window"], stdin=subprocess.DEVNULL, capture_output=True,
                              env=keypad.plain_environment(DISPLAY=":0", **environment), timeout=10)
        assert done.stdout == b""
        return done.returncode, done.stderr.decode()


@pytest.fixture
def tree(tmp_path, calculator):
    return Tree(tmp_path / "tree", calculator)


def need_root():
    if os.geteuid() != 0:
        pytest.skip("planting a file of another user needs root (chown), and this run is not root")


def give_away(path):
    need_root()
    os.chown(path, OTHER_USER, OTHER_USER, follow_symlinks=False)


def linked_kits(tree):
    """bin/kits as a link to a folder elsewhere in the tree (shared/kits)."""
    shared = tree.root / "shared"
    shutil.move(tree.kits, shared / "kits")
    tree.kits.symlink_to("../shared/kits")
    return shared


class Case(NamedTuple):
    name: str
    arrange: Callable       # arrange(tree), with the module planted in bin/kits/
    refusal: str = ""       # why it is not loaded, formatted with the tree; "": it is loaded


# Each of these alone lets others change what the program would load.
TRUST = [
    Case("module of another user", lambda t: give_away(t.module),
         "it is owned by another user (uid 65534)"),
    Case("module its group may write", lambda t: t.module.chmod(0o664), "it may be written by its group"),
    Case("module anyone may write", lambda t: t.module.chmod(0o646), "it may be written by any user"),
    Case("module no regular file", lambda t: (t.module.unlink(), os.mkfifo(t.module)), "it is not a regular file"),
    Case("folder of another user", lambda t: give_away(t.kits),
         "the folder {t.kits} is owned by another user (uid 65534)"),
    Case("folder its group may write", lambda t: t.kits.chmod(0o775),
         "the folder {t.kits} may be written by its group"),
    Case("folder anyone may write", lambda t: t.kits.chmod(0o777),
         "the folder {t.kits} may be written by any user"),
    Case("sticky folder anyone may write", lambda t: t.kits.chmod(0o1777)),
    Case("sticky folder of another user", lambda t: (t.kits.chmod(0o1777), give_away(t.kits)),
         "the folder {t.kits} is owned by another user (uid 65534)"),
    Case("ancestor of another user", lambda t: give_away(t.root),
         "the folder {t.root} is owned by another user (uid 65534)"),
    Case("ancestor anyone may write", lambda t: t.root.chmod(0o777),
         "the folder {t.root} may be written by any user"),
    Case("link to a trusted folder", linked_kits),
    Case("link through a folder anyone may write", lambda t: linked_kits(t).chmod(0o777),
         "the folder {t.root}/shared may be written by any user"),
    Case("link of another user", lambda t: (linked_kits(t), give_away(t.kits)),
         "the link {t.kits} is owned by another user (uid 65534)"),
]


@pytest.mark.parametrize("case", TRUST, ids=lambda case: case.name)
def test_trust(tree, case):
    tree.plant(tree.kits)
    case.arrange(tree)
    if case.refusal:
        expected = REFUSED.format(f"{tree.module} is not loaded: " + case.refusal.format(t=tree))
    else:
        expected = LOADED.format(tree.module.resolve())
    assert tree.run() == (1, expected)


def test_the_installed_place_comes_first(tree):
    installed = tree.plant(tree.installed)
    tree.plant(tree.kits)
    assert tree.run() == (1, LOADED.format(installed))


def test_a_module_others_may_write_is_passed_over_for_the_next_place(tree):
    tree.plant(tree.installed).chmod(0o666)
    assert tree.run() == (1, REFUSED.format(f"{tree.installed / tree.file} is not loaded: it may be written by any user"))
    tree.plant(tree.kits)
    assert tree.run() == (1, LOADED.format(tree.module))
    tree.module.chmod(0o666)
    assert tree.run() == (1, REFUSED.format(f"{tree.installed / tree.file} is not loaded: it may be written by any user; "
                                            f"{tree.module} is not loaded: it may be written by any user"))


def test_a_copy_without_its_modules_says_where_it_looked(tree):
    assert tree.run() == (1, REFUSED.format(NOT_FOUND.format(file=tree.file, tree=tree)))


def test_a_module_of_another_version_is_never_opened(tree):
    version = int(from_ctest("MODULE_VERSION"))
    for folder in (tree.installed, tree.kits):
        for name in ("window.so", f"window-{version + 1}.so", f"window-{version - 1}.so"):
            tree.plant(folder, from_ctest("STALE_MODULE"), name)
    assert tree.run() == (1, REFUSED.format(NOT_FOUND.format(file=tree.file, tree=tree)))


def test_a_module_of_another_version_under_this_name_is_refused_unused(tree):
    tree.plant(tree.kits, from_ctest("STALE_MODULE"))
    assert tree.run() == (1, STALE_OPENED + REFUSED.format("its module window is built for another version of the program"))


def test_what_is_loaded_is_what_was_checked(tree):
    tree.plant(tree.kits)
    swapped_in = tree.plant(tree.kits, from_ctest("STALE_MODULE"), "swapped-in.so")
    # A sanitizer build's run time must come first among the libraries,
    # before anything preloaded; the swap is not instrumented code of its own.
    sanitizer = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    status, stderr = tree.run(LD_PRELOAD=from_ctest("SWAP_AT_LOAD"), SWAP_FROM=str(swapped_in), SWAP_TO=str(tree.module),
                              ASAN_OPTIONS=sanitizer)
    assert not swapped_in.exists(), "the swap was not made"
    assert (status, stderr) == (1, LOADED.format(f"{tree.module} (deleted)"))


def test_modules_loaded_one_after_the_other_are_each_their_own(tree):
    shutil.copy2(from_ctest("LOAD_MODULES"), tree.bin / "load_modules")
    names = ["window", "terminal", "accuracy"]
    for name in names:
        tree.plant(tree.kits, name=tree.file.replace("window", name))
    done = subprocess.run([tree.bin / "load_modules", *names], capture_output=True, timeout=10)
    assert (done.returncode, done.stderr, done.stdout.decode().splitlines()) == (
        0, b"", [f"{name}: the planted module, mapped from {tree.kits / tree.file.replace('window', name)}" for name in names])
