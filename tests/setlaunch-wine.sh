#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real setlaunch with a real Windows "drill.exe": a small Windows program
# (tests/windows-drill.c, built here with mingw-w64) lies in a folder on PATH
# without its run bit, as when copied from a USB stick. Picking "№4" starts it
# through Wine, in a Wine folder of its own, and the launcher ends with 0
# once it has; the program then finds "4", CR, LF in "1.txt" and appends it to
# "drill.log": the log holds those three bytes, once.
#
#   tests/setlaunch-wine.sh SETLAUNCH
#
# Needs DISPLAY (run it through tests/with-x.sh). Wine's first start in a
# new Wine folder takes several seconds, more on a busy machine.
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"

setlaunch=$(realpath "$1")
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run through tests/with-x.sh"
command -v wine >/dev/null || fail "no wine on PATH; install Debian's wine"

# Nothing of Wine may outlive the test.
wine_work_folder

mkdir "$work/bin" "$work/class"
x86_64-w64-mingw32-gcc -O2 -s -o "$work/bin/drill.exe" "$here/windows-drill.c" \
    || fail "could not build the Windows program"
chmod a-x "$work/bin/drill.exe"
export PATH="$work/bin:$PATH"

(cd "$work/class" && exec "$setlaunch") &
pid=$!
id=$(wait_for_window "Беларуская мова") || fail "the launcher window did not appear"
xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
# Alt+Down opens the list, Home and three Downs move to "№4", Enter picks it.
xdotool key --clearmodifiers alt+Down
wait_for_popup "$id" setlaunch >/dev/null || fail "Alt+Down did not open the list"
xdotool key --delay 50 Home Down Down Down Return

# Wine sets the folder up first, without a display, so no window of its own
# shows meanwhile; the launcher watches that, up to a minute, and ends once
# the program has ended with 0.
wait_for_exit "$pid" 120 || fail "the launcher did not end after the pick"
pid=
[ "$EXIT_CODE" = 0 ] || fail "the launcher ended with exit code $EXIT_CODE"
[ "$(od -An -tx1 "$work/class/1.txt" | tr -d ' \n')" = 340d0a ] || fail "1.txt does not hold 4 CR LF"

# Wine sets up its folder first; then the program writes its log.
for _ in $(seq 1800); do
    [ -s "$work/class/drill.log" ] && break
    sleep 0.1
done
[ -s "$work/class/drill.log" ] || fail "drill.exe left no log within three minutes"
# Once Wine's server has ended, so has every program it ran.
timeout 120 wineserver -w || fail "Wine did not end within two minutes"
# The launcher had begun to set up a Wine folder beside this one when the
# pick came: it ended that set-up, and left nothing of it, nor any process.
for _ in $(seq 600); do
    [ -z "$(wine_processes "$WINEPREFIX")" ] && break
    sleep 0.1
done
[ -z "$(wine_processes "$WINEPREFIX")" ] || fail "processes of the Wine folder remain: $(wine_processes "$WINEPREFIX" | xargs)"
leftovers=$(find "$work" -maxdepth 1 -name 'wine.unfinished-*')
[ -z "$leftovers" ] || fail "left beside the Wine folder: $leftovers"
log=$(od -An -tx1 "$work/class/drill.log" | tr -d ' \n')
[ "$log" = 340d0a ] || fail "drill.log holds $log, not 4 CR LF once"

echo "setlaunch with Wine: ok"
