#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real setlaunch in a real window, driven the way a busy school PC and an
# impatient learner drive it, with the stand-in "drill.exe" on PATH:
#  - Down, Enter, Enter in the open list, 150 ms apart, while the launcher
#    is held up (stopped and resumed, as a loaded machine delays it) and at
#    full speed: one start of drill.exe per hand-off;
#  - the same keys when the hand-off fails: one error box, no start; a
#    failed pick with the mouse leaves the field in its flat look;
#  - a file-size limit of one byte: an error box instead of death by
#    SIGXFSZ, and "1.txt" left empty rather than holding part of a line;
#  - the process out of descriptors at the hand-off (its limit lowered while
#    it runs): the error box is drawn and closes, the window answers and
#    closes with exit code 0;
#  - started under a hard limit of 7 descriptors: it ends at once with a
#    message instead of showing a window that never answers;
#  - standard error a pipe nobody reads, or closed: the box and the
#    hand-off as ever.
#
#   tests/setlaunch-faults.sh SETLAUNCH [SCREENSHOT_FOLDER]
#
# Needs DISPLAY (run it through tests/with-x.sh). The error boxes' texts are
# read in setlaunch-error-texts.py.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/setlaunch-lib.sh"

# limited SCRIPT LIMIT...: writes a script that starts the launcher under
# the given prlimit limits.
limited() {
    local script=$1
    shift
    printf '#!/bin/sh\nexec prlimit %s "%s"\n' "$*" "$setlaunch" >"$script"
    chmod +x "$script"
}

# boxes: the number of error boxes shown now.
boxes() { xdotool search --onlyvisible --name "^${box_title}\$" 2>/dev/null | wc -l; }

# close_box: Enter on the one error box; it goes and the window stays.
close_box() {
    local box
    box=$(wait_for_window "$box_title" 10) || fail "no error box"
    xdotool windowactivate --sync "$box" key --clearmodifiers Return
    for _ in $(seq 50); do
        [ "$(boxes)" = 0 ] && break
        sleep 0.1
    done
    [ "$(boxes)" = 0 ] || fail "the error box did not close"
    running_child "$pid" || fail "the launcher ended after its error box"
}

# close_window: Alt+F4 ends the launcher with exit code 0.
close_window() {
    xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4 >/dev/null 2>&1
    wait_for_exit "$pid" 10 || fail "the launcher did not end when its window was closed ($1)"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "the launcher ended with exit code $EXIT_CODE ($1)"
}

# down_enter_enter DELAYED: with the list open, Down, then Enter twice
# 150 ms apart; DELAYED holds the launcher stopped while the keys arrive.
down_enter_enter() {
    open_list_by_keyboard
    [ "$1" = delayed ] && kill -STOP "$pid"
    xdotool key Down
    xdotool key Return
    # The learner's pace: part of what is driven, not a wait.
    sleep 0.15
    xdotool key Return
    if [ "$1" = delayed ]; then
        # How long the loaded machine keeps the launcher from running.
        sleep 0.3
        kill -CONT "$pid"
    fi
}

# 1. One start per hand-off, however the keys come.
for round in delayed delayed delayed fast fast; do
    rm -f "$DRILL_RECORDS"/start.*
    folder="$work/twice-$round-$RANDOM"
    mkdir "$folder"
    start "$folder"
    down_enter_enter "$round"
    wait_for_exit "$pid" 10 || fail "the launcher did not end after Down, Enter, Enter ($round)"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "the launcher ended with exit code $EXIT_CODE ($round)"
    wait_for_standins 10 || fail "drill.exe did not end ($round)"
    [ "$(drill_starts)" = 1 ] || fail "drill.exe started $(drill_starts) times after Down, Enter, Enter ($round)"
    bytes=$(od -An -tx1 "$folder/1.txt" | tr -d " \n")
    [ "$bytes" = 320d0a ] || fail "1.txt holds $bytes after Down, Enter, Enter ($round)"
done

# 2. A failing hand-off picked the same way opens one error box.
rm -f "$DRILL_RECORDS"/start.*
mkdir -p "$work/boxes/1.txt"
start "$work/boxes"
down_enter_enter delayed
wait_for_window "$box_title" 10 >/dev/null || fail "no error box after a failed pick"
[ "$(boxes)" = 1 ] || fail "$(boxes) error boxes after one failed pick"
shot one-error-box
close_box
# The boxes come one at a time: a second one, from the second Enter, would
# follow the first. The launcher handles its keys in the order they came, so
# once it has opened its list for an Alt+Down sent now, it has handled the
# second Enter too; a second box would be up by then, and would keep the
# list from opening.
xdotool key --clearmodifiers alt+Down
if ! wait_for_popup "$id" setlaunch 10 >/dev/null; then
    [ "$(boxes)" = 0 ] || fail "a second error box followed the first"
    fail "Alt+Down did not open the list after the error box"
fi
[ "$(boxes)" = 0 ] || fail "a second error box followed the first"
xdotool key Escape
[ "$(drill_starts)" = 0 ] || fail "drill.exe started after a failed pick"
close_window "after a failed pick"

# 3. After a failed pick with the mouse, the field keeps its flat look once
#    the pointer is elsewhere: its frame is one colour all round.
mkdir -p "$work/look/1.txt"
start "$work/look"
pick 3
close_box
xdotool mousemove 900 900
read -r cx cy _ _ < <(client_geometry "$id")
for _ in $(seq 50); do
    frame=$(import -window root -crop "65x21+$((cx + 120))+$((cy + 6))" png:- |
        convert png:- -format '%[pixel:p{0,0}] %[pixel:p{64,20}]' info:)
    [ "${frame% *}" = "${frame#* }" ] && break
    sleep 0.1
done
[ "${frame% *}" = "${frame#* }" ] || fail "the field shows its raised look after a failed pick ($frame)"
close_window "after a failed pick with the mouse"

# 4. A file-size limit: reported, not killed; no part of a line stays.
mkdir "$work/size"
printf '7\r\n' >"$work/size/1.txt"
limited "$work/size-limited" --fsize=1:1
start "$work/size" "$work/size-limited"
xdotool key --clearmodifiers Down
wait_for_window "$box_title" 10 >/dev/null || {
    wait_for_exit "$pid" 1 && fail "the launcher died with exit code $EXIT_CODE under a file-size limit"
    fail "no error box under a file-size limit"
}
close_box
[ ! -s "$work/size/1.txt" ] || fail "1.txt holds $(od -An -tx1 "$work/size/1.txt") after a failed write"
[ "$(drill_starts)" = 0 ] || fail "drill.exe started after a failed write"
close_window "under a file-size limit"

# 5. Out of descriptors while running: the box is drawn and the window still
#    answers. LIMIT "full" is the lowest free descriptor number (nothing more
#    can be opened), 3 leaves only the standard streams.
for limit in full 3; do
    mkdir "$work/descriptors-$limit"
    start "$work/descriptors-$limit"
    n=$limit
    if [ "$limit" = full ]; then
        n=0
        while [ -e "/proc/$pid/fd/$n" ]; do n=$((n + 1)); done
    fi
    prlimit --pid "$pid" --nofile="$n:$n" || fail "cannot lower the descriptor limit"
    xdotool key --clearmodifiers Down
    wait_for_window "$box_title" 10 >/dev/null || fail "no error box when out of descriptors (limit $n)"
    shot "out-of-descriptors-$limit"
    close_box
    close_window "out of descriptors, limit $n"
    [ ! -e "$work/descriptors-$limit/1.txt" ] || fail "1.txt was written out of descriptors"
done

# 6. Too few descriptors to start: it ends at once and says why.
mkdir "$work/tight"
(cd "$work/tight" && exec prlimit --nofile=7:7 "$setlaunch") 2>"$work/tight.err" &
pid=$!
wait_for_exit "$pid" 10 || fail "the launcher did not end under a limit of 7 descriptors"
pid=
[ "$EXIT_CODE" = 1 ] || fail "the launcher ended with $EXIT_CODE under a limit of 7 descriptors"
grep -q 'ulimit -n' "$work/tight.err" || fail "the launcher did not say why it ended: $(cat "$work/tight.err")"

# 7. Standard error a pipe nobody reads, or closed, while Qt writes to it
#    (every category's debug messages): a failed pick still shows the box,
#    and the next pick hands off.
for stream in broken closed; do
    rm -f "$DRILL_RECORDS"/start.*
    folder="$work/stderr-$stream"
    mkdir -p "$folder/1.txt"
    if [ "$stream" = broken ]; then
        (cd "$folder" && PATH=$(launcher_path) QT_LOGGING_RULES='*.debug=true' exec "$setlaunch") 2> >(:) &
    else
        (cd "$folder" && PATH=$(launcher_path) QT_LOGGING_RULES='*.debug=true' exec "$setlaunch") 2>&- &
    fi
    pid=$!
    id=$(wait_for_window "$title") || fail "no launcher window with standard error $stream"
    xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Down
    wait_for_window "$box_title" 10 >/dev/null || {
        wait_for_exit "$pid" 1 && fail "the launcher ended with $EXIT_CODE, standard error $stream"
        fail "no error box with standard error $stream"
    }
    close_box
    rmdir "$folder/1.txt"
    xdotool key --clearmodifiers Down
    wait_for_exit "$pid" 10 || fail "the launcher did not hand off with standard error $stream"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "the launcher ended with $EXIT_CODE after the hand-off, standard error $stream"
    wait_for_standins 10 || fail "drill.exe did not end (standard error $stream)"
    [ "$(drill_starts)" = 1 ] || fail "drill.exe started $(drill_starts) times, standard error $stream"
done

echo "setlaunch faults: ok"
