#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Wine made ready ahead of the pick, with the real Wine: a Windows
# "drill.exe" (tests/windows-drill.c, built here with mingw-w64) lies on
# PATH, and the launcher is opened and closed without a pick, in a Wine
# folder of the test's own:
#   1. with no Wine folder yet: the readying starts once the window shows;
#      the Wine folder is set up, without Wine's "being updated" window ever
#      showing, and moved into place whole; nothing of it is left beside;
#   2. with the Wine folder, its server not running: the readying starts.
# Each time no "1.txt" is written, and within the server's linger (30 s)
# and a margin for a busy machine, no process of that Wine folder remains.
#
#   tests/setlaunch-wine-ready.sh SETLAUNCH
#
# Needs DISPLAY (run it through tests/with-x.sh).
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"

setlaunch=$(realpath "$1")
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run through tests/with-x.sh"

wine_work_folder

mkdir "$work/bin"
x86_64-w64-mingw32-gcc -O2 -s -o "$work/bin/drill.exe" "$here/windows-drill.c" \
    || fail "could not build the Windows program"
chmod a-x "$work/bin/drill.exe"
export PATH="$work/bin:$PATH"

# open_and_close ROW: the launcher opened in a folder of its own, left open
# until the readying runs, then closed untouched.
open_and_close() {
    local row=$1 id
    mkdir "$work/$row"
    (cd "$work/$row" && exec "$setlaunch") &
    pid=$!
    id=$(wait_for_window "Беларуская мова") || fail "$row: the launcher window did not appear"
    # The launcher itself runs with WINEPREFIX too.
    for _ in $(seq 300); do
        [ -n "$(wine_processes "$WINEPREFIX" "$pid")" ] && break
        sleep 0.1
    done
    [ -n "$(wine_processes "$WINEPREFIX" "$pid")" ] || fail "$row: no readying of Wine started within 30 s"
    xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
    wait_for_exit "$pid" 10 || fail "$row: the launcher did not end after its window was closed"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "$row: the launcher ended with exit code $EXIT_CODE"
    [ ! -e "$work/$row/1.txt" ] || fail "$row: closing the window wrote 1.txt"
}

# all_gone ROW SECONDS: waits up to SECONDS for no process of the Wine folder
# to remain; no window of Wine may show meanwhile.
all_gone() {
    local row=$1 seconds=$2
    for _ in $(seq $((seconds * 5))); do
        [ -z "$(wine_processes "$WINEPREFIX")" ] && return 0
        xdotool search --onlyvisible --name "Wine" >/dev/null 2>&1 && fail "$row: a window of Wine showed"
        sleep 0.2
    done
    fail "$row: processes of the Wine folder remain after $seconds s: $(wine_processes "$WINEPREFIX" | xargs)"
}

# 1. No Wine folder yet: setting it up takes 8-15 s on a busy machine, then
# the server lingers.
open_and_close no-folder
all_gone no-folder 150
[ -f "$WINEPREFIX/system.reg" ] || fail "no-folder: the Wine folder was not set up"
leftovers=$(find "$work" -maxdepth 1 -name 'wine.unfinished-*')
[ -z "$leftovers" ] || fail "no-folder: left beside the Wine folder: $leftovers"

# 2. The Wine folder there, its server not running.
open_and_close server-not-running
all_gone server-not-running 90

echo "setlaunch readying Wine: ok"
