#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The texts of setlaunch's error boxes as a learner and a screen reader meet
them, read through the AT-SPI bus, for hand-offs that another program's hold
on "1.txt" makes fail:

  - a read lease another program holds on "1.txt": "I/O error 32.", as a
    lock held there gives, and the file untouched;
  - "1.txt" a second name of another file: "File access denied.", and the
    other file untouched;
  - a file-size limit of one byte: "Disk full.", and "1.txt" left empty
    rather than holding part of a line;
  - no descriptors left at the hand-off: "Too many open files.".

    tests/setlaunch-error-texts.py SETLAUNCH

Needs DISPLAY and a D-Bus session bus (run it through tests/with-x.sh and
dbus-run-session).
"""
import os
import subprocess
import sys
import tempfile

from atspi_client import XDOTOOL, box_text, check, failures, find_application, start, stop


def hold_read_lease(path):
    """Starts a process that holds a read lease on path until it is ended,
    and returns it once the lease is taken."""
    code = (
        "import fcntl, signal, sys\n"
        "signal.signal(signal.SIGIO, signal.SIG_IGN)\n"
        "f = open(sys.argv[1], 'rb')\n"
        "fcntl.fcntl(f.fileno(), fcntl.F_SETLEASE, fcntl.F_RDLCK)\n"
        "print('held', flush=True)\n"
        "sys.stdin.read()\n"
    )
    holder = subprocess.Popen([sys.executable, "-c", code, path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)
    check(holder.stdout.readline().strip() == "held", "the lease could not be taken")
    return holder


def lowest_free_descriptor(pid):
    n = 0
    while os.path.exists(f"/proc/{pid}/fd/{n}"):
        n += 1
    return n


def hand_off(folder, expected, program=None, out_of_descriptors=False):
    """Starts the launcher (through program when given) in folder, picks with
    the Down key, and checks the error box's text."""
    process = start(program or sys.argv[1], cwd=folder)
    try:
        app = find_application(process.pid)
        if app is None:
            check(False, "setlaunch did not appear on the accessibility bus")
            return
        if out_of_descriptors:
            limit = lowest_free_descriptor(process.pid)
            subprocess.run(["prlimit", "--pid", str(process.pid), f"--nofile={limit}:{limit}"], check=True)
        subprocess.run([XDOTOOL, "search", "--sync", "--onlyvisible", "--name", "^Беларуская мова$",
                        "windowactivate", "--sync"], check=False, timeout=20, capture_output=True)
        subprocess.run([XDOTOOL, "key", "--clearmodifiers", "Down"], check=True)
        text = box_text(app)
        check(text == expected, f"the error box says {text!r}, not {expected!r}")
        check(process.poll() is None, "the launcher ended after the failed hand-off")
    finally:
        stop(process)


def main():
    with tempfile.TemporaryDirectory() as work:
        leased = os.path.join(work, "lease")
        os.mkdir(leased)
        handoff = os.path.join(leased, "1.txt")
        with open(handoff, "wb") as f:
            f.write(b"7\r\n")
        holder = hold_read_lease(handoff)
        try:
            hand_off(leased, "I/O error 32.")
        finally:
            holder.stdin.close()
            holder.wait()
        with open(handoff, "rb") as f:
            check(f.read() == b"7\r\n", "the leased 1.txt was changed")

        linked = os.path.join(work, "link")
        os.mkdir(linked)
        essay = os.path.join(linked, "essay.txt")
        with open(essay, "wb") as f:
            f.write(b"my essay\r\n")
        os.link(essay, os.path.join(linked, "1.txt"))
        hand_off(linked, "File access denied.")
        with open(essay, "rb") as f:
            check(f.read() == b"my essay\r\n", "the hard-linked file lost its content")

        limited = os.path.join(work, "size")
        os.mkdir(limited)
        with open(os.path.join(limited, "1.txt"), "wb") as f:
            f.write(b"7\r\n")
        launcher = os.path.join(work, "size-limited")
        with open(launcher, "w") as f:
            f.write(f'#!/bin/sh\nexec prlimit --fsize=1:1 "{os.path.realpath(sys.argv[1])}"\n')
        os.chmod(launcher, 0o755)
        hand_off(limited, "Disk full.", program=launcher)
        check(os.path.getsize(os.path.join(limited, "1.txt")) == 0, "1.txt holds part of a line")

        crowded = os.path.join(work, "descriptors")
        os.mkdir(crowded)
        hand_off(crowded, "Too many open files.", out_of_descriptors=True)
    if failures:
        return 1
    print("setlaunch error texts: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
