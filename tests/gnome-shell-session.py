# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives a GNOME Shell session over its session bus, as tests/with-gnome-shell.sh
starts it: keys typed through mutter's remote desktop interface (they take the
way a keyboard's keys take: mutter, then the window with the focus, X windows
through XWayland), the overview shown or left, pictures of the whole screen
as the shell draws it (panel, overview, window switcher included).

    gnome-shell-session.py keys KEY...       e.g. alt+Down Down Return
    gnome-shell-session.py overview on|off   and waits (10 s at most) until it is so
    gnome-shell-session.py screenshot FILE   a PNG of the screen

KEY names an X key symbol (Return, Escape, Down, Tab, alt, super, a letter);
"a+b" presses a, then b, and lets go in reverse order. Exit code 1 with a
message on what failed.
"""

import sys
import time

from gi.repository import Gio, GLib

# The key symbols the tests type (X11's keysymdef.h).
KEYSYMS = {
    "alt": 0xFFE9, "shift": 0xFFE1, "ctrl": 0xFFE3, "super": 0xFFEB,
    "Return": 0xFF0D, "Escape": 0xFF1B, "Tab": 0xFF09, "space": 0x20,
    "Up": 0xFF52, "Down": 0xFF54, "Left": 0xFF51, "Right": 0xFF53,
}

BUS = Gio.bus_get_sync(Gio.BusType.SESSION)
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
SESSION = REMOTE_DESKTOP + ".Session"


def call(name, path, interface, method, args=None, timeout_ms=10000):
    return BUS.call_sync(name, path, interface, method, args, None,
                         Gio.DBusCallFlags.NONE, timeout_ms, None)


def keysym(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1 and name.isascii() and name.isprintable():
        return ord(name.lower())
    sys.exit(f"unknown key {name!r}")


class RemoteDesktop:
    """A remote desktop session of mutter's, started and stopped with the
    block: it has a virtual keyboard of its own."""

    def __enter__(self):
        self.path = call(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop", REMOTE_DESKTOP,
                         "CreateSession").unpack()[0]
        call(REMOTE_DESKTOP, self.path, SESSION, "Start")
        # The first key a new session's keyboard presses never reaches an X
        # window, however long after the start (mutter 43, XWayland 22.1): a
        # shift, which types nothing, goes first.
        self.chord("shift")
        return self

    def __exit__(self, *exc):
        call(REMOTE_DESKTOP, self.path, SESSION, "Stop")

    def key(self, sym, pressed):
        call(REMOTE_DESKTOP, self.path, SESSION, "NotifyKeyboardKeysym",
             GLib.Variant("(ub)", (sym, pressed)))

    def chord(self, chord):
        syms = [keysym(name) for name in chord.split("+")]
        for sym in syms:
            self.key(sym, True)
        for sym in reversed(syms):
            self.key(sym, False)
        # Between chords, the pause of xdotool's --delay 12.
        time.sleep(0.012)


def overview_active():
    value = call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")))
    return value.unpack()[0]


def set_overview(active):
    call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
         GLib.Variant("(ssv)", ("org.gnome.Shell", "OverviewActive", GLib.Variant("b", active))))
    for _ in range(100):
        if overview_active() == active:
            return
        time.sleep(0.1)
    sys.exit(f"the overview is still {'hidden' if active else 'shown'} after 10 seconds")


def screenshot(file):
    # The shell takes pictures for the programs it knows by their bus name;
    # this one takes the name of GNOME's screenshot program.
    call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
         GLib.Variant("(su)", ("org.gnome.Screenshot", 4)))
    for _ in range(50):
        try:
            ok, _ = call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                         "org.gnome.Shell.Screenshot", "Screenshot",
                         GLib.Variant("(bbs)", (False, False, file))).unpack()
        except GLib.Error as error:
            # Until the shell has seen the name taken, it refuses.
            if "AccessDenied" not in error.message:
                raise
            time.sleep(0.1)
            continue
        if not ok:
            sys.exit("the shell did not take the picture")
        return
    sys.exit("the shell refused to take a picture")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    command, args = sys.argv[1], sys.argv[2:]
    try:
        if command == "keys":
            with RemoteDesktop() as desktop:
                for chord in args:
                    desktop.chord(chord)
        elif command == "overview" and args[0] in ("on", "off"):
            set_overview(args[0] == "on")
        elif command == "screenshot":
            screenshot(args[0])
        else:
            sys.exit(__doc__)
    except GLib.Error as error:
        sys.exit(f"{command}: {error.message}")


if __name__ == "__main__":
    main()
