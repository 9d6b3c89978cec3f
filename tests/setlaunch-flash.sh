#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real setlaunch with an exercise program that shows its window for a
# moment (50 ms, inside the watch's look interval) and then ends with
# exit code 3: the learner saw it start, so the launcher ends with exit code
# 0 and shows no error box. So too when the window is a child's, shown for a
# moment before the program ends with 1, or a grandchild's in a session of
# its own, after whose window the program ends with 1. A program that ends
# with 3 without a window still gets its box.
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

# taken_after FOLDER WHAT: picks "№2" in FOLDER with the drill.exe written
# last; the launcher must end with exit code 0, since WHAT was seen.
taken_after() {
    chmod +x "$work/bin/drill.exe"
    mkdir -p "$work/$1"
    pick_second "$work/$1"
    wait_for_exit "$pid" 20 || fail "the launcher did not end after $2"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "the launcher ended with $EXIT_CODE after $2"
}

for round in 1 2 3; do
    printf '#!/bin/sh\nexec "%s" 50\n' "$flash" >"$work/bin/drill.exe"
    taken_after shown "drill.exe showed its window (round $round)"
done

# A child of drill.exe shows its window for 50 ms; then drill.exe fails.
printf '#!/bin/sh\n"%s" 50\nexit 1\n' "$flash" >"$work/bin/drill.exe"
taken_after child "the window of drill.exe's child"

# A grandchild of drill.exe, in a session of its own, shows its window;
# then drill.exe fails, the window still up.
cat >"$work/bin/drill.exe" <<EOF
#!/bin/sh
/bin/sh -c 'setsid "\$1" 2000 "\$2" & wait' - "$flash" "$work/grandchild.shown" &
i=0
while [ ! -e "$work/grandchild.shown" ] && [ \$i -lt 100 ]; do sleep 0.1; i=\$((i+1)); done
exit 1
EOF
taken_after grandchild "the window of drill.exe's grandchild in a session of its own"

# Without a window: the failed start is told.
printf '#!/bin/sh\nexit 3\n' >"$work/bin/drill.exe"
chmod +x "$work/bin/drill.exe"
mkdir -p "$work/hidden"
pick_second "$work/hidden"
wait_for_window "$box_title" 20 >/dev/null || fail "no error box for a drill.exe that ended with 3 without a window"
running_child "$pid" || fail "the launcher ended after a failed start"
echo "setlaunch-flash: passed"
