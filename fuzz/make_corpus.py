#!/usr/bin/env python3
"""Seeds the fuzzer's corpus from the whole-run case tables.

Each case whose press lands on a button becomes one seed: the button's index
byte followed by the case's standard input. Seeds go to OUT/NN/, one folder
per button (NN is the index, two digits); a button that no case presses gets
one seed with the input "1\\n".

The keys come from the keypad table the build writes (tests/keypad.py).

Usage: make_corpus.py OUT TABLE...
"""

import hashlib
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parent
sys.path.insert(0, str(REPO / "tests"))

import keypad  # noqa: E402
import run_cases  # noqa: E402


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    out = pathlib.Path(sys.argv[1])
    keys = keypad.load()
    seeds = {i: set() for i in range(len(keys))}
    for table in sys.argv[2:]:
        for case in run_cases.parse(table):
            try:
                cx, cy = (int(v) for v in case["click"].split(","))
            except ValueError:
                continue
            index = keypad.index_at(keys, cx, cy)
            if index is not None:
                seeds[index].add(bytes([index]) + case["input"])
    for index, found in seeds.items():
        folder = out / f"{index:02d}"
        folder.mkdir(parents=True, exist_ok=True)
        for seed in found or {bytes([index]) + b"1\n"}:
            (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
    print(f"{sum(map(len, seeds.values()))} seeds from the case tables, "
          f"{sum(1 for s in seeds.values() if not s)} buttons with none")


if __name__ == "__main__":
    main()
