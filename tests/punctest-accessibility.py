#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""punctest as a screen reader sees it, read through the AT-SPI bus.

    tests/punctest-accessibility.py PUNCTEST

Needs DISPLAY and a D-Bus session bus (run it through tests/with-x.sh and
dbus-run-session). Checks that the memos are named "Сказ N" and "Правіла N",
that each "Правільна" box is named with its item's number and describes its
sentence as the memo "Сказ N" shows it (read from the running window, the
memo's lines run together), and that pressing "Праверыць!" tells assistive
technology that the results panel appeared.
"""
import os
import sys
import time

from atspi_client import Atspi, check, failures, find_application, pump, start, stop, text_of, walk

RESULTS_PANEL = "Праверка выканання заданняў"
# The number of items, as the window declares it (set by the build).
ITEMS = range(1, int(os.environ["PUNCTEST_ITEMS"]) + 1)


def memo_text(nodes, name):
    """The whole text of the memo of that name, "" when there is none."""
    memo = next((n for n in nodes if n.get_name() == name), None)
    return text_of(memo) if memo is not None else ""


def main():
    process = start(sys.argv[1])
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
            check(f"Правіла {number}" in names, f"no memo named Правіла {number}")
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
    finally:
        stop(process)
    if failures:
        return 1
    print("punctest accessibility: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
