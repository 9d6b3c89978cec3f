#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# From the real punctest's results to their correction sets, in a real window
# and a temporary working folder, with a stand-in "drill.exe" on PATH that
# records the folder it started in and the bytes of "1.txt" it found there.
# Box 1 is ticked and the answers checked; then
#  - a double click on result 2 hands off "4" CR LF in the test's working
#    folder and starts the stand-in once, and the test stays open;
#  - a double click on result 1 ("Адказ правільны") starts nothing;
#  - a double click on result 7 hands off "7";
#  - Tab moves on to result 8, and Enter held down there hands off "3" once;
#  - a double click on result 10 hands off "2";
#  - with a drill.exe that reads "1.txt" only after 1.5 s, as one through
#    Wine may: a double click on result 2 and, 0.3 s later, one on result 4
#    start it once, with "4"; Enter pressed twice 60 ms apart on result 8
#    starts it once, with "3";
#  - with a folder named "1.txt" in the way, a double click shows an error
#    box captioned with the test's title, starts nothing and keeps the test
#    open; once the box is answered and the folder gone, the set starts;
# and closing the window ends the test with exit code 0. Under a file-size
# limit of one byte, a double click on a result shows an error box instead of
# the limit's signal ending the test.
#
#   tests/punctest-sets.sh PUNCTEST      (through tests/with-x.sh)
set -uo pipefail
. "$(dirname "$0")/lib.sh"

punctest=$(realpath "$1")
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run through tests/with-x.sh"

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
install_drill_standin "$work"
mkdir "$work/class"

# start FOLDER [PRLIMIT_OPTION...]: starts the test there (under those
# limits) and sets pid and id.
start() {
    local folder=$1
    shift
    (cd "$folder" && exec prlimit "$@" "$punctest") &
    pid=$!
    id=$(wait_for_window "Тэст па пунктуацыі") || fail "the test window did not appear"
    wait_for_size "$id" "401 617" >/dev/null || fail "the window is not at its starting size"
    activate "$id" || fail "the test window did not take the focus"
}

# Box N sits at 312, 40 + 56 (N - 1) in the question panel, the button at
# 8, 584; result N at 8, 24 + 56 (N - 1) in the results panel at 408, 0,
# 350 pixels wide.
check_answers() {
    local size
    click_at "$id" $((8 + 188)) $((584 + 12))
    size=$(wait_for_size "$id" "769 617") || fail "checking did not widen the window (client area $size)"
}

# close_test: closes the window; the test ends with 0.
close_test() {
    xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
    wait_for_exit "$pid" 10 || fail "punctest did not end after its window was closed"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "punctest ended with exit code $EXIT_CODE"
}

start "$work/class"
click_at "$id" $((312 + 8)) $((40 + 8))
check_answers

double_click_result() {
    xdotool mousemove --window "$id" $((408 + 8 + 175)) $((24 + 56 * ($1 - 1) + 20)) \
        click --repeat 2 --delay 60 1
}

# wait_for_starts N: waits until the stand-in has been started N times.
wait_for_starts() {
    for _ in $(seq 100); do
        [ "$(drill_starts)" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# The records of the starts, oldest first: "FOLDER BYTES" each.
records() {
    local record
    find "$DRILL_RECORDS" -name 'start.*' ! -name '*.part' -printf '%T@ %p\n' | LC_ALL=C sort -n | cut -d ' ' -f 2- |
        while IFS= read -r record; do
            echo "$(sed -n 1p "$record") $(sed -n 2p "$record")"
        done
}

here="$work/class"
double_click_result 2
wait_for_starts 1 || fail "a double click on result 2 did not start drill.exe"
[ "$(od -An -tx1 "$here/1.txt" | tr -d ' \n')" = 340d0a ] || fail "1.txt does not hold 4 CR LF"
running_child "$pid" || fail "the test ended after starting a set"
wait_for_window "Тэст па пунктуацыі" 1 >/dev/null || fail "the test window went away after starting a set"

double_click_result 1
double_click_result 7
wait_for_starts 2 || fail "a double click on result 7 did not start drill.exe"

# Held down for a second, Enter repeats; it starts the set once.
xdotool key --clearmodifiers Tab
xdotool keydown Return
sleep 1
xdotool keyup Return
wait_for_starts 3 || fail "Enter on result 8 did not start drill.exe"
wait_for_standins 10 || fail "the stand-ins did not end"
[ "$(drill_starts)" = 3 ] || fail "Enter held on result 8 started drill.exe $(($(drill_starts) - 2)) times"

# A last start: whatever an earlier activation started twice shows by now.
double_click_result 10
wait_for_starts 4 || fail "a double click on result 10 did not start drill.exe"
wait_for_standins 10 || fail "the stand-ins did not end"
expected="$here 340d0a
$here 370d0a
$here 330d0a
$here 320d0a"
[ "$(records)" = "$expected" ] || fail "the starts were, oldest first:
$(records)
not:
$expected"

# A hurried learner, with a drill.exe slow to read its set.
echo 1.5 >"$work/delay"
xdotool mousemove --window "$id" $((408 + 8 + 175)) $((24 + 56 + 20)) click --repeat 2 --delay 60 1 \
    sleep 0.3 mousemove --window "$id" $((408 + 8 + 175)) $((24 + 56 * 3 + 20)) click --repeat 2 --delay 60 1
wait_for_starts 5 || fail "two quick double clicks did not start drill.exe"
wait_for_standins 10 || fail "the stand-ins did not end"
[ "$(drill_starts)" = 5 ] || fail "two double clicks 0.3 s apart started drill.exe $(($(drill_starts) - 4)) times"
[ "$(records | tail -n 1)" = "$here 340d0a" ] || fail "after two quick double clicks drill.exe found $(records | tail -n 1)"
click_at "$id" $((408 + 8 + 175)) $((24 + 56 * 7 + 20))
xdotool key --clearmodifiers --delay 60 Return Return
wait_for_starts 6 || fail "Enter pressed twice on result 8 did not start drill.exe"
wait_for_standins 10 || fail "the stand-ins did not end"
[ "$(drill_starts)" = 6 ] || fail "Enter pressed twice 60 ms apart started drill.exe $(($(drill_starts) - 5)) times"
[ "$(records | tail -n 1)" = "$here 330d0a" ] || fail "after Enter pressed twice drill.exe found $(records | tail -n 1)"
rm "$work/delay"

# other_window: the id of a window captioned as the test besides its main
# window.
other_window() {
    xdotool search --onlyvisible --name "^Тэст па пунктуацыі\$" 2>/dev/null | grep -vx "$id" | head -n 1
}

rm "$here/1.txt" && mkdir "$here/1.txt"
double_click_result 2
wait_for_popup "$id" punctest >/dev/null || fail "no error box after a failed hand-off"
box=$(other_window)
[ -n "$box" ] || fail "the error box is not captioned \"Тэст па пунктуацыі\""
xdotool windowactivate --sync "$box" key --clearmodifiers Return
for _ in $(seq 100); do
    [ -z "$(other_window)" ] && break
    sleep 0.1
done
[ -z "$(other_window)" ] || fail "the error box did not close"
running_child "$pid" || fail "the test ended after a failed hand-off"
rmdir "$here/1.txt"
double_click_result 3
wait_for_starts 7 || fail "a double click on result 3 did not start drill.exe after the failed hand-off"
wait_for_standins 10 || fail "the stand-ins did not end"
[ "$(records | tail -n 1)" = "$here 310d0a" ] || fail "the start after the failed hand-off found $(records | tail -n 1)"
[ "$(drill_starts)" = 7 ] || fail "drill.exe started $(drill_starts) times, not 7"

close_test

mkdir "$work/limited"
start "$work/limited" --fsize=1:1
check_answers
double_click_result 2
if ! wait_for_popup "$id" punctest >/dev/null; then
    running_child "$pid" || fail "punctest died under a file-size limit"
    fail "no error box under a file-size limit"
fi
[ -n "$(other_window)" ] || fail "the error box under a file-size limit is not captioned \"Тэст па пунктуацыі\""
wait_for_standins 10 || fail "the stand-ins did not end"
[ "$(drill_starts)" = 7 ] || fail "drill.exe was started under a file-size limit"
xdotool windowactivate --sync "$(other_window)" key --clearmodifiers Return
for _ in $(seq 100); do
    [ -z "$(other_window)" ] && break
    sleep 0.1
done
close_test
echo "punctest sets: ok"
