#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""punctest as a screen reader sees it, read through the AT-SPI bus.

    tests/punctest-accessibility.py PUNCTEST

Needs DISPLAY and a D-Bus session bus (run it through tests/with-x.sh and
dbus-run-session). Checks that the memos are named "Сказ N" and "Вынік N",
that each "Правільна" box is named with its item's number and describes its
sentence as the memo "Сказ N" shows it (read from the running window, the
memo's lines run together), and that pressing "Праверыць!" tells assistive
technology that the results panel appeared. With box 2 ticked, each result
that names a correction set then says that Enter starts it, "Адказ
правільны" says nothing more, and Enter on result 4 starts its set: a
stand-in "drill.exe" on PATH finds "6" CR LF in "1.txt" in the test's working
folder.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

from atspi_client import XDOTOOL, Atspi, check, failures, find_application, pump, start, stop, text_of, walk

RESULTS_PANEL = "Праверка выканання заданняў"
# The number of items, as the window declares it (set by the build).
ITEMS = range(1, int(os.environ["PUNCTEST_ITEMS"]) + 1)
TICKED = 2

# A stand-in exercise program: leaves the bytes of "1.txt" it found, in hex,
# in $DRILL_RECORD.
STAND_IN = """#!/bin/sh
od -An -tx1 1.txt | tr -d ' \\n' >"$DRILL_RECORD.part"
mv "$DRILL_RECORD.part" "$DRILL_RECORD"
"""


def install_stand_in(folder):
    os.makedirs(os.path.join(folder, "bin"))
    program = os.path.join(folder, "bin", "drill.exe")
    with open(program, "w", encoding="utf-8") as file:
        file.write(STAND_IN)
    os.chmod(program, 0o755)
    os.environ["PATH"] = os.path.join(folder, "bin") + os.pathsep + os.environ["PATH"]
    os.environ["DRILL_RECORD"] = os.path.join(folder, "record")
    return os.environ["DRILL_RECORD"]


def memo_text(nodes, name):
    """The whole text of the memo of that name, "" when there is none."""
    memo = next((n for n in nodes if n.get_name() == name), None)
    return text_of(memo) if memo is not None else ""


def main():
    with tempfile.TemporaryDirectory() as work:
        return run(sys.argv[1], work)


def run(program, work):
    record = install_stand_in(work)
    folder = os.path.join(work, "class")
    os.mkdir(folder)
    process = start(program, cwd=folder)
    try:
        app = find_application(process.pid)
        if app is None:
            print("FAIL: punctest did not appear on the accessibility bus")
            return 1
        nodes = list(walk(app))
        boxes = [n for n in nodes if n.get_role() == Atspi.Role.CHECK_BOX]
        check([b.get_name() for b in boxes] == [f"Сказ {n}, Правільна" for n in ITEMS],
              f"check box names: {[b.get_name() for b in boxes]}")
        names = {n.get_name() for n in nodes}
        for number in ITEMS:
            check(f"Сказ {number}" in names, f"no memo named Сказ {number}")
            check(f"Вынік {number}" in names, f"no memo named Вынік {number}")
        sentences = [memo_text(nodes, f"Сказ {number}").replace("\n", "") for number in ITEMS]
        check(all(sentences), f"sentences shown: {sentences}")
        check([b.get_description() for b in boxes] == sentences,
              f"check box descriptions: {[b.get_description() for b in boxes]}, sentences: {sentences}")

        shown = []

        def on_showing(event):
            if event.detail1 == 1 and event.source is not None:
                shown.append(event.source.get_name())

        listener = Atspi.EventListener.new(on_showing)
        listener.register("object:state-changed:showing")
        pump(0.5)

        Atspi.Action.do_action(boxes[TICKED - 1], 0)
        button = next((n for n in nodes if n.get_role() == Atspi.Role.PUSH_BUTTON
                       and n.get_name() == "Праверыць!"), None)
        check(button is not None, "no push button Праверыць!")
        if button is not None:
            Atspi.Action.do_action(button, 0)
        deadline = time.monotonic() + 10
        while RESULTS_PANEL not in shown and time.monotonic() < deadline:
            pump(0.1)
        check(RESULTS_PANEL in shown, f"results panel not reported as shown; reported: {shown}")
        panel = next((n for n in walk(app) if n.get_name() == RESULTS_PANEL), None)
        check(panel is not None and panel.get_state_set().contains(Atspi.StateType.SHOWING),
              "results panel not showing after checking")
        listener.deregister("object:state-changed:showing")

        # Each result that names a set says that Enter starts it.
        results = {n.get_name(): n for n in walk(app) if n.get_name().startswith("Вынік ")
                   and n.get_role() == Atspi.Role.TEXT}
        check(len(results) == len(ITEMS), f"{len(results)} results")
        for number in ITEMS:
            result = results.get(f"Вынік {number}")
            if result is None:
                continue
            named = re.search(r"НАБОР ДЛЯ КАРЭКЦЫІ № ([1-7])$", text_of(result))
            expected = f"Націсніце Enter, каб адкрыць карэкцыйны набор № {named.group(1)}." if named else ""
            check((number == TICKED) == (named is None), f"result {number} reads {text_of(result)!r}")
            check(result.get_description() == expected,
                  f"result {number} describes itself as {result.get_description()!r}, not {expected!r}")

        # Enter on result 4 starts set 6.
        result = results.get("Вынік 4")
        window = subprocess.run([XDOTOOL, "search", "--sync", "--onlyvisible", "--name",
                                 "^Тэст па пунктуацыі$"], capture_output=True, text=True).stdout.split()
        if window:
            subprocess.run([XDOTOOL, "windowactivate", "--sync", window[0]])
        if result is not None:
            Atspi.Component.grab_focus(result)
            deadline = time.monotonic() + 10
            while not result.get_state_set().contains(Atspi.StateType.FOCUSED) and time.monotonic() < deadline:
                pump(0.1)
            check(result.get_state_set().contains(Atspi.StateType.FOCUSED), "result 4 did not take the focus")
            subprocess.run([XDOTOOL, "key", "Return"], check=True)
            deadline = time.monotonic() + 10
            while not os.path.exists(record) and time.monotonic() < deadline:
                pump(0.1)
            check(os.path.exists(record), "Enter on result 4 did not start drill.exe")
            if os.path.exists(record):
                with open(record, encoding="ascii") as file:
                    found = file.read()
                check(found == "360d0a", f"drill.exe found {found} in 1.txt, not 36 0d 0a")
            check(process.poll() is None, "the test ended after starting a set")
    finally:
        stop(process)
    if failures:
        return 1
    print("punctest accessibility: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
