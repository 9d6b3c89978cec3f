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
