#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""punctest with Debian's screen reader Orca and the keyboard alone.

    tests/punctest-orca.py PUNCTEST WORKDIR

Run by tests/punctest-orca.sh, inside a private D-Bus session on a virtual
display. Starts the accessibility bus, turns the desktop's screen-reader
switch on, starts Orca with its debug output on a terminal (so that it comes
line by line; its "SPEECH OUTPUT" lines are what it would say), then punctest,
and presses keys with xdotool: Tab through the ten boxes, Space on one, Enter
on "Праверыць!", Tab through the ten results (each that names a correction
set followed by the hint that Enter starts it), Shift+Tab back to one and
Orca's "where am I" key to hear it again. The sentences and rules that Orca
must say are read from the running window over AT-SPI.
"""
import os
import pty
import re
import subprocess
import sys
import threading
import time
import tty

from atspi_client import XDOTOOL, Atspi, check, failures, find_application, pump, text_of, walk
from gi.repository import Gio, GLib  # noqa: E402

TICKED = 2  # the item whose box is ticked
ITEMS = int(os.environ["PUNCTEST_ITEMS"])  # the number of items, as the window declares it
WAIT = 20   # seconds Orca may take to speak after a key


class Speech:
    """What Orca says, gathered from its debug output as it comes."""

    ENTRY = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ")
    UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(\{[^{}]*\})?\s*$", re.S)

    def __init__(self, terminal, log_path):
        self.utterances = []
        self.position = 0  # utterances before this one are heard already
        self.last_output = time.monotonic()
        self._lock = threading.Lock()
        self._terminal = terminal
        self._log = open(log_path, "w", encoding="utf-8", errors="replace")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        entry = None
        while True:
            try:
                chunk = os.read(self._terminal, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            self.last_output = time.monotonic()
            *lines, pending = pending.split(b"\n")
            for raw in lines:
                line = raw.decode("utf-8", "replace")
                self._log.write(line + "\n")
                if self.ENTRY.match(line):
                    entry = line if "SPEECH OUTPUT: '" in line else None
                elif entry is not None:
                    entry += "\n" + line
                if entry is not None:
                    match = self.UTTERANCE.search(entry)
                    if match:
                        with self._lock:
                            self.utterances.append(" ".join(match.group(1).split()))
                        entry = None
            self._log.flush()

    def wait_until_idle(self, quiet=1.0, longest=30):
        """Waits until Orca has taken in what happened, as a learner listens
        before the next key: its debug output, which runs while it handles
        events, has been quiet for a while."""
        deadline = time.monotonic() + longest
        while time.monotonic() - self.last_output < quiet and time.monotonic() < deadline:
            pump(0.1)

    def wait_for(self, wanted, description):
        """Waits for an utterance that `wanted` accepts, after those heard
        already, and returns it with the one that follows it (None when none
        follows within a second); both count as heard."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            with self._lock:
                found = next((i for i in range(self.position, len(self.utterances))
                              if wanted(self.utterances[i])), None)
            if found is not None:
                settle = time.monotonic() + 1
                while time.monotonic() < settle and len(self.utterances) <= found + 1:
                    time.sleep(0.05)
                with self._lock:
                    following = self.utterances[found + 1] if found + 1 < len(self.utterances) else None
                    self.position = found + (2 if following is not None else 1)
                    return self.utterances[found], following
            pump(0.1)
        check(False, f"Orca did not say {description}; it said: {self.utterances[self.position:]}")
        return None, None


def same_text(spoken, text):
    """Orca closes an utterance with a full stop when the text has none."""
    expected = " ".join(text.split())
    return spoken in (expected, expected + ".")


def key(speech, *names):
    speech.wait_until_idle()
    subprocess.run([XDOTOOL, "key", "--delay", "100", *names], check=True)


def hear_enter_starts(speech, rules, number):
    """After a result that names a correction set, Orca says that Enter
    starts that set."""
    named = re.search(r"НАБОР ДЛЯ КАРЭКЦЫІ № ([1-7])$", rules.get(f"Вынік {number}", ""))
    if named:
        hint = f"Націсніце Enter, каб адкрыць карэкцыйны набор № {named.group(1)}."
        speech.wait_for(lambda u: same_text(u, hint), f"that Enter starts the set of result {number}")


def set_screen_reader_switch():
    """What the desktop's screen-reader switch does: the accessibility bus
    tells programs that a screen reader is running."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for _ in range(100):
        try:
            session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                              GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled",
                                                     GLib.Variant("b", True))),
                              None, Gio.DBusCallFlags.NONE, -1, None)
            return True
        except GLib.Error:
            time.sleep(0.1)
    return False


def end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    program, work = sys.argv[1], sys.argv[2]
    processes = []
    terminal, orca_terminal = pty.openpty()
    tty.setraw(orca_terminal)
    try:
        bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        processes.append(bus)
        if not set_screen_reader_switch():
            print("FAIL: the accessibility bus did not start")
            return 1
        speech = Speech(terminal, os.path.join(work, "orca-debug.log"))
        orca = subprocess.Popen(["orca", "--debug-file", os.ttyname(orca_terminal)],
                                stdin=subprocess.DEVNULL)
        processes.append(orca)
        speech.wait_for(lambda u: True, "anything on start")

        env = {k: v for k, v in os.environ.items() if k != "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"}
        punctest = subprocess.Popen([program], env=env)
        processes.append(punctest)
        app = find_application(punctest.pid)
        if app is None:
            print("FAIL: punctest did not appear on the accessibility bus")
            return 1
        window = subprocess.run([XDOTOOL, "search", "--sync", "--onlyvisible", "--name",
                                 "^Тэст па пунктуацыі$"], capture_output=True, text=True).stdout.split()
        if window:
            subprocess.run([XDOTOOL, "windowactivate", "--sync", window[0]])

        nodes = list(walk(app))
        boxes = [n for n in nodes if n.get_role() == Atspi.Role.CHECK_BOX]
        sentences = {n.get_name(): text_of(n) for n in nodes if n.get_name().startswith("Сказ ")
                     and n.get_role() == Atspi.Role.TEXT}
        button = next(n for n in nodes if n.get_role() == Atspi.Role.PUSH_BUTTON)
        check(len(boxes) == ITEMS and len(sentences) == ITEMS, f"{len(boxes)} boxes, {len(sentences)} sentences")

        # The boxes, from the first (the focus at start) to the last, each
        # said with its number and the visible caption, then its sentence.
        for number, box in enumerate(boxes, start=1):
            if number > 1:
                key(speech, "Tab")
            name = box.get_name()
            check(name.startswith(f"Сказ {number},") and "Правільна" in name, f"box {number} named {name!r}")
            said, following = speech.wait_for(lambda u, name=name: u.startswith(name), f"box {number}")
            if said is not None:
                check(following is not None and same_text(following, sentences[f"Сказ {number}"]),
                      f"box {number}: after {said!r} Orca said {following!r}, not its sentence")
            if number == TICKED:
                key(speech, "space")
                speech.wait_for(lambda u: u.startswith("checked"), f"box {number} ticked")

        key(speech, "Tab")
        speech.wait_for(lambda u: u.startswith(button.get_name()), "the button")

        # Checking: the first rule is said at once, whole.
        key(speech, "Return")
        said, following = speech.wait_for(lambda u: u.startswith("Вынік 1"), "the first rule on checking")
        rules = {n.get_name(): text_of(n) for n in walk(app)
                 if n.get_name().startswith("Вынік ") and n.get_role() == Atspi.Role.TEXT}
        check(len(rules) == ITEMS, f"{len(rules)} rules")
        for number in range(1, ITEMS + 1):
            rule = rules.get(f"Вынік {number}", "")
            if number == TICKED:
                check(rule == "Адказ правільны", f"rule {number} of the ticked box reads {rule!r}")
            else:
                check(re.search(r"НАБОР ДЛЯ КАРЭКЦЫІ № [1-7]$", rule), f"rule {number} names no set: {rule!r}")
        check(following is not None and same_text(following, rules["Вынік 1"]),
              f"after {said!r} Orca said {following!r}, not the whole of rule 1")
        hear_enter_starts(speech, rules, 1)

        # Tab through the other rules, Shift+Tab back once.
        for press, number in [("Tab", n) for n in range(2, ITEMS + 1)] + [("shift+Tab", ITEMS - 1)]:
            key(speech, press)
            said, following = speech.wait_for(
                lambda u, number=number: u.startswith(f"Вынік {number} "), f"rule {number}")
            if said is not None:
                check(following is not None and same_text(following, rules[f"Вынік {number}"]),
                      f"rule {number}: after {said!r} Orca said {following!r}, not the whole rule")
                hear_enter_starts(speech, rules, number)

        # Orca's "where am I" key reads the focused rule again, whole.
        key(speech, "KP_Enter")
        speech.wait_for(lambda u: same_text(u, rules[f"Вынік {ITEMS - 1}"]), f"rule {ITEMS - 1} again on where-am-I")
    finally:
        for process in reversed(processes):
            end(process)
        os.close(orca_terminal)
    if failures:
        return 1
    print("punctest with Orca: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
