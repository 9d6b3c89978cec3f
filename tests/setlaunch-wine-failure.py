#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real setlaunch with real Windows programs that Wine cannot start, with
Wine's own diagnostics as a school's PC has them (no WINEDEBUG set); the
error box's text is read through the AT-SPI bus:

  - the first start for a learner, in a Wine folder not set up yet: a
    drill.exe that imports a DLL that exists nowhere, on PATH without its
    run bit. A pick hides the window at once; Wine sets its folder up (which
    takes longer than the watch time), then gives up with code 53, and the
    window comes back with the box naming the DLL; the launcher stays;
  - the same in the Wine folder now set up;
  - a working drill.exe in its place, linked from the folder on PATH to its
    suite's folder: the next pick starts it once, in the launcher's working
    folder, and it finds its data file beside the real file; the launcher
    ends with 0;
  - a drill.exe with a window that ends by itself with code 3 a second
    after its window is shown: the launcher ends with 0 once the window is
    shown, and no box comes;
  - the working drill.exe in a Wine folder that has lost one of Wine's own
    libraries (kernel32.dll gone from system32): Wine ends with code 53 as
    for a 32-bit program in a folder made before Wine's 32-bit part, and the
    box names the damaged folder, to be set up again.

With "foreign-folder", only this: a Wine folder that belongs to another
user (root makes one; for anyone else the row cannot run, exit code 77):
the box names the folder and whose it must be.

With "crash", only this, with the debugger a Wine folder has: a drill.exe
that crashes at start (tests/windows-crash-drill.c), first in a learner's
Wine folder made from the PC's ready one (packaging/make-wine-template), then
in one that Wine made itself; the box says in plain words that the program
stopped with an error, with the exception's code and nothing of Wine's
debugger; and in that Wine folder a drill.exe that shows no window and ends
with code 3 after 7 s (tests/windows-slow-drill.c): watched to its end, the
box tells it.

With "no-window-driver", only this: a drill.exe with a window in a Wine
folder set up beforehand whose display driver cannot be loaded (its
registry names one that exists nowhere); Wine says it cannot make the
window ("nodrv_CreateWindow"): the box tells that the program could not
show its window, the launcher stays, and once it has closed nothing of the
Wine folder runs on after Wine's linger.

With "syswow64", only this, where the machine has Wine's 32-bit part and a
32-bit mingw-w64 compiler (elsewhere the row cannot run, exit code 77): a
Wine folder left as it is when the 32-bit part came after it (its syswow64
folder empty) gives the box for a Wine folder to set up again, for a 32-bit
program.

    tests/setlaunch-wine-failure.py SETLAUNCH [foreign-folder|crash|no-window-driver|syswow64]

Needs DISPLAY and a D-Bus session bus (run it through tests/with-x.sh and
dbus-run-session), wine and the mingw-w64 tools.
"""
import contextlib
import glob
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from atspi_client import XDOTOOL, box_text, check, failures, find_application, pump, start, stop

NOT_STARTED = ("Набор не адкрыўся: праграма практыкаванняў «drill.exe» не запусцілася. "
               "Скажыце настаўніку або тэхніку: ")

MISSING_DLL = (
    NOT_STARTED + "праграме не хапае бібліятэкі «drillhelp.dll» (код 53); трэба скапіраваць праграму нанова разам з "
    "«drillhelp.dll» і іншымі яе файламі."
)


def no_32_bit_files(prefix):
    return (NOT_STARTED + f"Wine не змог загрузіць свае 32-бітныя бібліятэкі (код 53); папка Wine «{prefix}» "
            "створана да ўсталявання 32-бітнай часткі Wine (wine32), яе трэба стварыць нанова.")


def damaged_folder(prefix):
    return (NOT_STARTED + f"Wine не змог загрузіць свае бібліятэкі (код 53); папка Wine «{prefix}» пашкоджана, "
            "яе трэба стварыць нанова.")


def foreign_folder(prefix, user):
    return (NOT_STARTED + f"папка Wine «{prefix}» належыць іншаму карыстальніку (код 1); уладальнікам папкі трэба "
            f"зрабіць карыстальніка «{user}».")


TRY_AGAIN = "Паспрабуйце адкрыць набор яшчэ раз. Калі зноў не атрымаецца, скажыце настаўніку або тэхніку: "

# A crash at start: a write to nowhere (code c0000005).
CRASHED = ("Набор не адкрыўся: праграма практыкаванняў «drill.exe» спынілася з памылкай адразу пасля запуску. "
           + TRY_AGAIN + "код памылкі Windows c0000005.")

SLOW_FAILURE = ("Набор не адкрыўся: праграма практыкаванняў «drill.exe» не запусцілася. " + TRY_AGAIN
                + "Wine скончыўся з кодам 3.")

NO_WINDOW = ("Набор не адкрыўся: праграма практыкаванняў «drill.exe» не змагла паказаць сваё акно. " + TRY_AGAIN
             + "Wine не змог загрузіць драйвер экрана для акна праграмы («nodrv_CreateWindow»).")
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


def wine_processes(prefix):
    """The processes of the Wine folder, or of one being set up beside it
    while the launcher readies Wine, as their environment names it."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                variables = f.read().split(b"\0")
        except OSError:
            continue
        for variable in variables:
            if variable == b"WINEPREFIX=" + os.fsencode(prefix) \
                    or variable.startswith(b"WINEPREFIX=" + os.fsencode(prefix) + b".setup-"):
                found.append(int(entry))
                break
    return found


def end_wine(prefix):
    """Ends every process of the Wine folder and of one being set up beside
    it, waiting up to a minute for them to be gone."""
    for folder in [prefix] + glob.glob(glob.escape(prefix) + ".setup-*/wine"):
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=folder), check=False,
                       capture_output=True)
    end = time.monotonic() + 60
    while time.monotonic() < end:
        remaining = wine_processes(prefix)
        if not remaining:
            return
        for pid in remaining:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        time.sleep(0.1)
    print(f"some processes of the Wine folder could not be ended: {wine_processes(prefix)}")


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


@contextlib.contextmanager
def launcher(setlaunch, classroom, what):
    """setlaunch started in the classroom folder, and its object on the
    accessibility bus: None (and a failure) when it did not appear there."""
    process = start(setlaunch, cwd=classroom)
    try:
        app = find_application(process.pid)
        check(app is not None, f"{what}: setlaunch did not appear on the accessibility bus")
        yield process, app
    finally:
        stop(process)


def failing_pick(process, app, what, expected, at_once=False):
    """Picks with Down; the window goes at once and comes back with the box
    saying what was expected; the box is answered. Wine may first set up its
    folder, which takes up to a minute on a slow PC. A failure at_once may
    be told before the window is seen gone."""
    press("Беларуская мова", "Down")
    if not at_once:
        check(wait_until(lambda: not window_shown("Беларуская мова"), 5), f"{what}: the window did not go at once")
    text = box_text(app, 120)
    check(text == expected, f"{what}: the error box says {text!r}")
    if process.poll() is not None:
        check(False, f"{what}: the launcher ended, with {process.returncode}")
        return
    # The box may be on the accessibility bus before the window manager has
    # shown the window again on a busy machine.
    check(wait_until(lambda: window_shown("Беларуская мова"), 10), f"{what}: the window did not come back")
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


def broken_folder_row(setlaunch, work, program, damage, what, expected):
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
    with launcher(setlaunch, classroom, what) as (process, app):
        if app is not None:
            failing_pick(process, app, what, expected)


def lacks_32_bit_part():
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
    # The technician's step: Wine sets up its folder beforehand.
    subprocess.run(["wineboot", "-i"], check=True, timeout=600, capture_output=True)
    bin_folder, folder = os.path.join(work, "bin"), os.path.join(work, "x86")
    os.mkdir(bin_folder)
    os.mkdir(folder)
    os.environ["PATH"] = bin_folder + os.pathsep + os.environ["PATH"]
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-s", "-o", "drill.exe", os.path.join(HERE, "windows-drill.c")],
                   cwd=folder, check=True)
    broken_folder_row(setlaunch, work, os.path.join(folder, "drill.exe"),
                      lambda windows: emptied(os.path.join(windows, "syswow64")), "syswow64",
                      no_32_bit_files(os.environ["WINEPREFIX"]))


def drill_on_path(work, source):
    """The Windows program built from the test's source as drill.exe on PATH,
    without its run bit."""
    bin_folder = os.path.join(work, "bin")
    os.makedirs(bin_folder, exist_ok=True)
    if bin_folder not in os.environ["PATH"].split(os.pathsep):
        os.environ["PATH"] = bin_folder + os.pathsep + os.environ["PATH"]
    drill = os.path.join(bin_folder, "drill.exe")
    if os.path.lexists(drill):
        os.remove(drill)
    subprocess.run(["x86_64-w64-mingw32-gcc", "-O2", "-s", "-mwindows", "-o", drill, os.path.join(HERE, source)],
                   check=True)
    os.chmod(drill, 0o644)


def failing_start(setlaunch, work, what, expected):
    """A pick in a new launcher, in a classroom folder of its own: the box
    says what was expected; the launcher is closed after."""
    classroom = os.path.join(work, "class-" + what.replace(" ", "-").replace("'", ""))
    os.mkdir(classroom)
    with launcher(setlaunch, classroom, what) as (process, app):
        if app is not None:
            failing_pick(process, app, what, expected)


def crash_row(setlaunch, work):
    """A drill.exe that crashes at start, in both kinds of Wine folder; then
    one that fails after 7 s."""
    prefix = os.environ["WINEPREFIX"]
    template = os.path.join(work, "template")
    # Made as the package makes it: as root, Wine runs as "nobody", who
    # must reach the folder.
    os.chmod(work, 0o755)
    subprocess.run([os.path.join(HERE, "..", "packaging", "make-wine-template"), template], check=True,
                   timeout=600, capture_output=True)
    drill_on_path(work, "windows-crash-drill.c")
    for what, ready in (("a crash in a learner's Wine folder", template),
                        ("a crash in a Wine folder Wine made", None)):
        end_wine(prefix)
        shutil.rmtree(prefix, ignore_errors=True)
        if ready:
            os.environ["PUNCTUATION_WINE_TEMPLATE"] = ready
        else:
            # No ready folder: Wine makes the folder itself, as the
            # technician's own, with Wine's debugger.
            os.environ["PUNCTUATION_WINE_TEMPLATE"] = os.path.join(work, "none")
            os.makedirs(os.environ["PUNCTUATION_WINE_TEMPLATE"], exist_ok=True)
            subprocess.run(["wineboot", "-i"], check=True, timeout=600, capture_output=True)
            subprocess.run(["wineserver", "-w"], check=False, timeout=120)
        failing_start(setlaunch, work, what, CRASHED)
        check(ready is None or os.path.isfile(os.path.join(prefix, "system.reg")),
              f"{what}: the Wine folder was not made from the ready one")
    drill_on_path(work, "windows-slow-drill.c")
    failing_start(setlaunch, work, "a failure after 7 s", SLOW_FAILURE)


def no_window_driver_row(setlaunch, work):
    """A drill.exe with a window, in a Wine folder whose display driver
    cannot be loaded: Wine says it cannot make the program's window
    ("nodrv_CreateWindow"), and the program waits unseen. The box tells it,
    the launcher stays, and nothing of the Wine folder runs on after Wine's
    linger."""
    prefix = os.environ["WINEPREFIX"]
    # The folder is the test's own, never one made from this PC's ready one.
    os.environ["PUNCTUATION_WINE_TEMPLATE"] = os.path.join(work, "none")
    os.makedirs(os.environ["PUNCTUATION_WINE_TEMPLATE"])
    # Set up beforehand, as the technician's step does, and told to use a
    # display driver that exists nowhere: Wine then has none for a window.
    subprocess.run(["wineboot", "-i"], check=True, timeout=600, capture_output=True)
    subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics", "/d", "nowhere", "/f"],
                   check=True, timeout=120, capture_output=True)
    subprocess.run(["wineserver", "-w"], check=False, timeout=120)
    drill_on_path(work, "windows-window-drill.c")
    failing_start(setlaunch, work, "no window driver", NO_WINDOW)
    # The launcher is closed; Wine lingers 30 s after its last program.
    check(wait_until(lambda: not wine_processes(prefix), 90),
          f"no window driver: left running after Wine's linger: {process_names(wine_processes(prefix))}")


def process_names(pids):
    """The command lines of the processes, as ps shows them."""
    names = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                names.append(f.read().replace(b"\0", b" ").decode(errors="replace").strip())
        except OSError:
            pass
    return ", ".join(names)


def foreign_folder_row(setlaunch, work):
    """A Wine folder that belongs to another user, as one copied by root."""
    prefix = os.environ["WINEPREFIX"]
    os.mkdir(prefix)
    os.chown(prefix, 65534, 65534)
    bin_folder, classroom = os.path.join(work, "bin"), os.path.join(work, "class")
    os.mkdir(bin_folder)
    os.mkdir(classroom)
    subprocess.run(["x86_64-w64-mingw32-gcc", "-O2", "-s", "-o", os.path.join(bin_folder, "drill.exe"),
                    os.path.join(HERE, "windows-drill.c")], check=True)
    os.environ["PATH"] = bin_folder + os.pathsep + os.environ["PATH"]
    with launcher(setlaunch, classroom, "a Wine folder of another user") as (process, app):
        if app is not None:
            failing_pick(process, app, "a Wine folder of another user",
                         foreign_folder(prefix, pwd.getpwuid(os.geteuid()).pw_name), at_once=True)


def main():
    setlaunch = os.path.realpath(sys.argv[1])
    row = sys.argv[2] if len(sys.argv) > 2 else None
    if row == "foreign-folder" and os.geteuid() != 0:
        print("cannot run: only root can give a Wine folder to another user here")
        return 77
    if row == "syswow64" and lacks_32_bit_part():
        print(f"cannot run: a Wine folder without its 32-bit libraries needs {lacks_32_bit_part()}")
        return 77
    with tempfile.TemporaryDirectory() as work:
        # A Wine folder of the test's own, without the offers to install Mono
        # and Gecko that a new one would open. Wine's diagnostics stay as
        # they are on a school's PC.
        os.environ.pop("WINEDEBUG", None)
        os.environ.update(WINEPREFIX=os.path.join(work, "wine"), WINEDLLOVERRIDES="mscoree,mshtml=")
        try:
            if row == "foreign-folder":
                foreign_folder_row(setlaunch, work)
            elif row == "syswow64":
                syswow64_row(setlaunch, work)
            elif row == "crash":
                crash_row(setlaunch, work)
            elif row == "no-window-driver":
                no_window_driver_row(setlaunch, work)
            else:
                run(setlaunch, work)
        finally:
            end_wine(os.environ["WINEPREFIX"])
    if failures:
        return 1
    print("setlaunch with Wine's failures: ok")
    return 0


def run(setlaunch, work):
    bin_folder, suite, classroom, tools = (os.path.join(work, name) for name in ("bin", "suite", "class", "tools"))
    for folder in (bin_folder, suite, classroom, tools):
        os.mkdir(folder)
    broken = build_missing_dll_program("x86_64-w64-mingw32-gcc", "x86_64-w64-mingw32-dlltool", tools, "broken.exe")
    subprocess.run(["x86_64-w64-mingw32-gcc", "-O2", "-s", "-o", os.path.join(suite, "drill.exe"),
                    os.path.join(HERE, "windows-drill.c")], check=True)
    with open(os.path.join(suite, "drill.dat"), "wb") as f:
        f.write(b"suite data\r\n")
    os.environ["PATH"] = bin_folder + os.pathsep + os.environ["PATH"]

    # As copied from a USB stick: no run bit. The first start for this user:
    # the technician's step (wineboot) was skipped, so Wine sets up its
    # folder first.
    shutil.copy(broken, os.path.join(bin_folder, "drill.exe"))
    os.chmod(os.path.join(bin_folder, "drill.exe"), 0o644)
    with launcher(setlaunch, classroom, "a DLL missing") as (process, app):
        if app is None:
            return
        failing_pick(process, app, "a DLL missing, first start", MISSING_DLL)
        # Wine's server is kept running from here on, as while another
        # Windows program is open: the one the start left is ended first.
        subprocess.run(["wineserver", "-k"], check=False)
        subprocess.run(["wineserver", "-w"], check=False, timeout=120)
        subprocess.run(["wineserver", "-p"], check=True)
        failing_pick(process, app, "a DLL missing", MISSING_DLL)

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
        check(logged == b"3\r\nsuite data\r\n", f"drill.log holds {logged!r}")
    window_row(setlaunch, work)
    broken_folder_row(setlaunch, work, os.path.join(suite, "drill.exe"),
                      lambda windows: os.remove(os.path.join(windows, "system32", "kernel32.dll")),
                      "kernel32.dll gone", damaged_folder(os.environ["WINEPREFIX"]))


def window_row(setlaunch, work):
    """A drill.exe that shows its window and ends by itself with code 3: its
    own business once its window was shown."""
    bin_folder, classroom = os.path.join(work, "bin"), os.path.join(work, "class-window")
    os.mkdir(classroom)
    os.remove(os.path.join(bin_folder, "drill.exe"))
    subprocess.run(["x86_64-w64-mingw32-gcc", "-O2", "-s", "-mwindows", "-o", os.path.join(bin_folder, "drill.exe"),
                    os.path.join(HERE, "windows-window-drill.c")], check=True)
    with launcher(setlaunch, classroom, "window row") as (process, app):
        if app is None:
            return
        press("Беларуская мова", "Down")
        shown = wait_until(lambda: window_shown("drill"), 60)
        check(shown, "window row: drill.exe's window did not appear")
        try:
            code = process.wait(30)
        except subprocess.TimeoutExpired:
            code = None
        # An error box would have kept it open.
        check(code == 0, f"window row: the launcher ended with {code}, not 0")
        # The program ends by itself with 3; nothing of the launcher waits.
        check(wait_until(lambda: not window_shown("drill"), 30), "window row: drill.exe did not end")
        with open(os.path.join(classroom, "drill.log"), "rb") as f:
            logged = f.read()
        with open(os.path.join(classroom, "1.txt"), "rb") as f:
            handed = f.read()
        # Started once, with the set picked.
        check(len(handed) == 3 and logged == handed, f"window row: drill.log holds {logged!r}, 1.txt {handed!r}")


if __name__ == "__main__":
    sys.exit(main())
