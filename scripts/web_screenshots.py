#!/usr/bin/env python3
"""Takes the README's pictures of the web page from the built page, in
headless Chromium (tests/web/web_page.py): the keypad waiting for its press
(docs/web-keypad.png) and the console after the "x^n" dialog
(docs/web-console.png).

usage: /usr/bin/python3 scripts/web_screenshots.py [--build DIR] [--out DIR]
"""

import argparse
import base64
import pathlib
import sys

REPO = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests"))
sys.path.insert(0, str(REPO / "tests" / "web"))
import keypad  # noqa: E402
import web_page  # noqa: E402


def shot(browser, selector, path):
    box = browser.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                     "return [r.left, r.top, r.width, r.height]", selector)
    clip = {"x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": 1}
    data = browser.cdp("Page.captureScreenshot", format="png", clip=clip)["data"]
    path.write_bytes(base64.b64decode(data))
    print(f"wrote {path}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(REPO / "build-web"), help="the web build (build-web/)")
    parser.add_argument("--out", default=str(REPO / "docs"), help="where the pictures go (docs/)")
    args = parser.parse_args()
    why = web_page.missing()
    if why:
        raise SystemExit(f"cannot take the pictures: {why}")
    build, out = pathlib.Path(args.build), pathlib.Path(args.out)
    keys = {k.label: k for k in keypad.load(build / "keypad.tsv")}
    server = web_page.Server(build / "page")
    browser = web_page.Browser()
    try:
        browser.open(server.url)
        shot(browser, "#keypad", out / "web-keypad.png")
        browser.press(*keys["x^n"].centre)
        browser.wait_state("reading")
        browser.type_line("2")
        browser.type_line("3")
        browser.wait_state("ended")
        browser.js("document.activeElement.blur()")
        shot(browser, "main", out / "web-console.png")
    finally:
        browser.quit()
        server.stop()


if __name__ == "__main__":
    main()
