#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real setlaunch with an exercise program that shows its window for a
# moment (50 ms, inside the watch's look interval) and then ends with
# exit code 3: the learner saw it start, so the launcher ends with exit code
# 0 and shows no error box. A program that ends with 3 without a window
# still gets its box.
#
#   tests/setlaunch-flash.sh SETLAUNCH FLASH_WINDOW
#
# Needs DISPLAY (run it through tests/with-x.sh).
set -uo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/setlaunch-lib.sh"
flash=$(realpath "$2")

# pick_second FOLDER: starts the launcher in FOLDER and picks "№2" with the
# keyboard.
pick_second() {
    start "$1"
    xdotool windowactivate --sync "$id" key --clearmodifiers Down >/dev/null 2>&1
}

mkdir -p "$work/shown"
for round in 1 2 3; do
    printf '#!/bin/sh\nexec "%s" 50\n' "$flash" >"$work/bin/drill.exe"
    chmod +x "$work/bin/drill.exe"
    pick_second "$work/shown"
    wait_for_exit "$pid" 20 || fail "the launcher did not end after drill.exe showed its window (round $round)"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "the launcher ended with $EXIT_CODE after drill.exe showed its window (round $round)"
done

# Without a window: the failed start is told.
printf '#!/bin/sh\nexit 3\n' >"$work/bin/drill.exe"
chmod +x "$work/bin/drill.exe"
mkdir -p "$work/hidden"
pick_second "$work/hidden"
wait_for_window "$box_title" 20 >/dev/null || fail "no error box for a drill.exe that ended with 3 without a window"
running_child "$pid" || fail "the launcher ended after a failed start"
echo "setlaunch-flash: passed"
