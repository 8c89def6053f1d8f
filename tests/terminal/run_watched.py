#!/usr/bin/env python3
"""Runs a program on this terminal and writes down how it went, for the
terminal tests.

usage: run_watched.py RESULT PROGRAM [ARGUMENT...]

The program runs in the foreground with this terminal as its standard input
and output and RESULT.stderr as its standard error. RESULT.pid gets its
process id once it runs; RESULT, once it has ended, gets a JSON object:
"status" (the exit status, or minus the signal that ended it), "stderr", and
"stty_before" and "stty_after", the terminal's settings as `stty -g` gives
them. Then this script waits to be killed, so that the screen stays as the
program left it. Ctrl-C and Ctrl-\\ end the program, not this script; Ctrl-Z
stops the script once the program has stopped.
"""

import json
import os
import signal
import subprocess
import sys


def stty():
    return subprocess.run(["stty", "-g"], stdout=subprocess.PIPE, text=True, check=True).stdout.strip()


def write(path, text):
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main():
    result, *command = sys.argv[1:]
    # Handled, not ignored: the program starts with the default actions.
    # Ctrl-Z stops this script only once the program has stopped (as the
    # shell would see the program alone), so that the program has given the
    # terminal back by the time the shell takes it.
    for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP):
        signal.signal(sig, lambda *_: None)
    before = stty()
    with open(result + ".stderr", "w+b") as err:
        child = subprocess.Popen(command, stderr=err)
        write(result + ".pid", str(child.pid))
        while True:
            _, status = os.waitpid(child.pid, os.WUNTRACED)
            if not os.WIFSTOPPED(status):
                break
            os.kill(os.getpid(), signal.SIGSTOP)
        status = os.waitstatus_to_exitcode(status)
        err.seek(0)
        stderr = err.read().decode(errors="replace")
    write(result, json.dumps({"status": status, "stderr": stderr, "stty_before": before, "stty_after": stty()}))
    while True:
        signal.pause()


if __name__ == "__main__":
    main()
