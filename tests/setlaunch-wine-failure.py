#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real setlaunch with real Windows programs that Wine cannot start, in a
Wine folder set up beforehand with wineboot, as the README asks of the
school's technician; the error box's text is read through the AT-SPI bus.

    tests/setlaunch-wine-failure.py SETLAUNCH [syswow64]

Without a second argument, on every machine with Debian's wine:

  - a drill.exe that imports a DLL that exists nowhere, on PATH without its
    run bit: a pick hides the window at once, Wine gives up with code 53, and
    the window comes back with the box telling the technician what to do;
    the launcher stays;
  - a working drill.exe in its place, linked from the folder on PATH to its
    suite's folder: the next pick starts it once, in the launcher's working
    folder, and it finds its data file beside the real file; the launcher
    ends with 0;
  - the same working drill.exe in a Wine folder that has lost one of its own
    system libraries (kernel32.dll gone from system32): Wine ends with code
    53, as it does for a 32-bit program in a folder made before Wine's 32-bit
    part, and the box gives the same advice.

With "syswow64": a Wine folder left as it is when Wine's 32-bit part came
after it (its syswow64 folder empty) gives that box for a 32-bit program.
That needs Wine's 32-bit part and a 32-bit mingw-w64 compiler; without them
the test says so and ends with 77, which CTest reports as not run.

Needs DISPLAY and a D-Bus session bus (run it through tests/with-x.sh and
dbus-run-session), wine and the mingw-w64 tools.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from atspi_client import XDOTOOL, box_text, check, failures, find_application, pump, start, stop

CODE_53 = (
    "Wine не змог запусціць праграму «drill.exe» (код 53): не ўдалося загрузіць патрэбную ёй бібліятэку DLL. "
    "Калі папка Wine (звычайна ~/.wine) была створана да ўсталявання 32-бітнай часткі Wine (wine32), "
    "перайменуйце яе, напрыклад у ~/.wine-old, і Wine створыць яе нанова пры наступным запуску. "
    "Інакш скапіюйце праграму нанова разам з усімі яе файламі."
)
HERE = os.path.dirname(os.path.abspath(__file__))


def build_missing_dll_program(compiler, dlltool, folder, name):
    """A Windows program that imports "drillhelp.dll", which exists nowhere."""
    with open(os.path.join(folder, "drillhelp.def"), "w") as f:
        f.write("LIBRARY drillhelp.dll\nEXPORTS\nhelper\n")
    with open(os.path.join(folder, "missing.c"), "w") as f:
        f.write("__declspec(dllimport) int helper(void);\nint main(void) { return helper(); }\n")
    subprocess.run([dlltool, "-d", "drillhelp.def", "-l", "libdrillhelp.a"], cwd=folder, check=True)
    subprocess.run([compiler, "-O2", "-s", "-o", name, "missing.c", "-L.", "-ldrillhelp"], cwd=folder,
                   check=True)
    return os.path.join(folder, name)


def wait_until(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def window_shown(title):
    return subprocess.run([XDOTOOL, "search", "--onlyvisible", "--name", f"^{title}$"],
                          capture_output=True).returncode == 0


def press(title, key):
    subprocess.run([XDOTOOL, "search", "--sync", "--onlyvisible", "--name", f"^{title}$", "windowactivate",
                    "--sync"], check=False, timeout=30, capture_output=True)
    subprocess.run([XDOTOOL, "key", "--clearmodifiers", key], check=True)


def failing_pick(process, app, what):
    """Picks with Down; the window goes at once and comes back with the box
    for code 53; the box is answered."""
    press("Беларуская мова", "Down")
    check(wait_until(lambda: not window_shown("Беларуская мова"), 5), f"{what}: the window did not go at once")
    text = box_text(app, 60)
    check(text == CODE_53, f"{what}: the error box says {text!r}")
    check(process.poll() is None, f"{what}: the launcher ended")
    check(window_shown("Беларуская мова"), f"{what}: the window did not come back")
    press("Карэкцыйныя наборы", "Return")
    check(wait_until(lambda: not window_shown("Карэкцыйныя наборы"), 10), f"{what}: the box did not close")


def emptied(folder):
    """Removes everything in a folder."""
    for entry in os.listdir(folder):
        path = os.path.join(folder, entry)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)


def broken_folder_row(setlaunch, work, program, damage, what):
    """The program as drill.exe on PATH, the Wine folder damaged as a school's
    may be, and a pick in a new launcher: the box for code 53."""
    drill = os.path.join(work, "bin", "drill.exe")
    if os.path.lexists(drill):
        os.remove(drill)
    shutil.copy(program, drill)
    os.chmod(drill, 0o644)
    # Wine's server and every program of this Wine folder end before its
    # files are taken away; the server is then kept running again.
    subprocess.run(["wineserver", "-k"], check=False)
    subprocess.run(["wineserver", "-w"], check=False, timeout=120)
    damage(os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows"))
    subprocess.run(["wineserver", "-p"], check=True)
    classroom = os.path.join(work, "class-" + what.replace(" ", "-"))
    os.mkdir(classroom)
    process = start(setlaunch, cwd=classroom)
    try:
        app = find_application(process.pid)
        check(app is not None, f"{what}: setlaunch did not appear on the accessibility bus")
        if app is not None:
            failing_pick(process, app, what)
    finally:
        stop(process)


def lacks_32bit_part():
    """What this machine lacks for a 32-bit Windows program, or None."""
    missing = []
    if not os.access("/usr/lib/wine/wine", os.X_OK):
        missing.append("Wine's 32-bit part (wine32:i386)")
    if not shutil.which("i686-w64-mingw32-gcc"):
        missing.append("the 32-bit mingw-w64 compiler (i686-w64-mingw32-gcc)")
    return " and ".join(missing) or None


def syswow64_row(setlaunch, work):
    """A Wine folder made before Wine's 32-bit part came: its syswow64 folder
    is empty, and a 32-bit program fails to load kernel32.dll."""
    prepare_wine_folder(work)
    folder = os.path.join(work, "x86")
    os.mkdir(folder)
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-s", "-o", "drill.exe", os.path.join(HERE, "windows-drill.c")],
                   cwd=folder, check=True)
    broken_folder_row(setlaunch, work, os.path.join(folder, "drill.exe"),
                      lambda windows: emptied(os.path.join(windows, "syswow64")), "syswow64")


def main():
    setlaunch = os.path.realpath(sys.argv[1])
    row = sys.argv[2] if len(sys.argv) > 2 else None
    if row == "syswow64":
        missing = lacks_32bit_part()
        if missing:
            print(f"Not run: a Wine folder without its 32-bit libraries needs {missing}.")
            return 77
    with tempfile.TemporaryDirectory() as work:
        # A Wine folder of the test's own, without the offers to install Mono
        # and Gecko that a new one would open.
        os.environ.update(WINEPREFIX=os.path.join(work, "wine"), WINEDEBUG="-all",
                          WINEDLLOVERRIDES="mscoree,mshtml=")
        try:
            (syswow64_row if row == "syswow64" else run)(setlaunch, work)
        finally:
            subprocess.run(["wineserver", "-k"], check=False, capture_output=True)
            subprocess.run(["wineserver", "-w"], check=False, timeout=120, capture_output=True)
    if failures:
        return 1
    print("setlaunch with Wine's failures: ok")
    return 0


def prepare_wine_folder(work):
    """The technician's step: Wine sets up its folder once, beforehand; a
    folder bin on PATH is there for drill.exe."""
    subprocess.run(["wineboot", "-i"], check=True, timeout=600, capture_output=True)
    subprocess.run(["wineserver", "-w"], check=True, timeout=600)
    # Wine's server is kept running, as while another Windows program is
    # open: starting it takes seconds on a busy machine, which could push
    # Wine's failure past the launcher's watch.
    subprocess.run(["wineserver", "-p"], check=True)
    bin_folder = os.path.join(work, "bin")
    os.mkdir(bin_folder)
    os.environ["PATH"] = bin_folder + os.pathsep + os.environ["PATH"]


def run(setlaunch, work):
    bin_folder, suite, classroom, tools = (os.path.join(work, name) for name in ("bin", "suite", "class", "tools"))
    for folder in (suite, classroom, tools):
        os.mkdir(folder)
    broken = build_missing_dll_program("x86_64-w64-mingw32-gcc", "x86_64-w64-mingw32-dlltool", tools, "broken.exe")
    subprocess.run(["x86_64-w64-mingw32-gcc", "-O2", "-s", "-o", os.path.join(suite, "drill.exe"),
                    os.path.join(HERE, "windows-drill.c")], check=True)
    with open(os.path.join(suite, "drill.dat"), "wb") as f:
        f.write(b"suite data\r\n")
    prepare_wine_folder(work)

    # As copied from a USB stick: no run bit.
    shutil.copy(broken, os.path.join(bin_folder, "drill.exe"))
    os.chmod(os.path.join(bin_folder, "drill.exe"), 0o644)
    process = start(setlaunch, cwd=classroom)
    try:
        app = find_application(process.pid)
        if app is None:
            check(False, "setlaunch did not appear on the accessibility bus")
            return
        failing_pick(process, app, "a DLL missing")

        # Mended: the suite's own drill.exe, linked from the folder on PATH.
        os.remove(os.path.join(bin_folder, "drill.exe"))
        os.symlink(os.path.join(suite, "drill.exe"), os.path.join(bin_folder, "drill.exe"))
        press("Беларуская мова", "Down")
        try:
            code = process.wait(30)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"the launcher ended with {code} after a working start, not 0")
        log = os.path.join(classroom, "drill.log")
        check(wait_until(lambda: os.path.exists(log) and os.path.getsize(log) >= 15, 180),
              "drill.exe left no whole log")
        with open(log, "rb") as f:
            logged = f.read()
        # Started once, in the working folder, and found its suite's file.
        check(logged == b"2\r\nsuite data\r\n", f"drill.log holds {logged!r}")
    finally:
        stop(process)
    broken_folder_row(setlaunch, work, os.path.join(suite, "drill.exe"),
                      lambda windows: os.remove(os.path.join(windows, "system32", "kernel32.dll")),
                      "kernel32.dll gone")


if __name__ == "__main__":
    sys.exit(main())
