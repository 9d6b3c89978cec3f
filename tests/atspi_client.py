# SPDX-License-Identifier: GPL-3.0-or-later
"""A small AT-SPI client for the accessibility tests: starts a program with
Qt's accessibility bridge on, finds it on the bus and walks its objects the way
a screen reader does."""
import os
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402,F401  (Atspi is re-exported)

failures = []

# xdotool as the build found it, or from PATH.
XDOTOOL = os.environ.get("XDOTOOL") or "xdotool"


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def pump(seconds):
    """Lets bus events through for a while."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def start(program, cwd=None):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    return subprocess.Popen([program], env=env, cwd=cwd)


def find_application(pid, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
                return app
        pump(0.2)
    return None


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def text_of(node):
    """The whole text of an object with a text (a memo, a field)."""
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def stop(process):
    if process.poll() is None:
        process.terminate()
    process.wait(10)


def box_text(app, seconds=10):
    """The message of the program's error box once it is up, or None (also
    when the program has gone from the bus)."""
    for _ in range(int(seconds / 0.2)):
        try:
            for node in walk(app):
                if node.get_role() in (Atspi.Role.DIALOG, Atspi.Role.ALERT):
                    labels = [n.get_name() for n in walk(node) if n.get_role() == Atspi.Role.LABEL and n.get_name()]
                    if labels:
                        return labels[-1]
        except GLib.Error:
            return None
        pump(0.2)
    return None
