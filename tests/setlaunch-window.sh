#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real setlaunch in a real window, in a temporary working folder, with a
# stand-in "drill.exe" on PATH that records the folder it started in and the
# bytes of "1.txt" it found there:
#  - a pick from the list writes the set's digit and CR LF, starts the
#    stand-in once in the same folder, and ends the launcher with 0;
#  - closing the window untouched writes nothing, starts nothing, ends with 0;
#  - a hand-off that fails (a folder named "1.txt") shows the error box,
#    starts nothing and keeps the launcher open; once the folder is gone,
#    picking again hands off;
#  - a key typed at start, with no click first, replaces the selected text
#    and hands off;
#  - the keyboard alone opens the list and picks a set;
#  - with no "drill.exe" anywhere, a pick shows the error box, starts nothing
#    and keeps the launcher open; once a stand-in is back on PATH and the box
#    is dismissed, the next pick hands off, once;
#  - the launcher's own folder and a folder on PATH whose names are not
#    UTF-8 are searched like any other;
#  - a drill.exe that ends at once with an error: the window goes at once
#    and comes back, where it was, with the error box; the launcher stays
#    and the next pick hands off once.
#
#   tests/setlaunch-window.sh SETLAUNCH [SCREENSHOT_FOLDER]
#
# The launcher sees on PATH only the test's own folders, whatever drill.exe
# the machine has installed. Needs DISPLAY (run it through tests/with-x.sh).
# With a second argument it
# saves pictures of the window, the open list, the error box and the
# window with the pointer over the field there.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/setlaunch-lib.sh"
only_own_path

wait_for_record() {
    for _ in $(seq 100); do
        [ "$(drill_starts)" -ge 1 ] && return 0
        sleep 0.1
    done
    return 1
}

# expect_handoff FOLDER BYTES WHAT: the launcher ended with 0 after WHAT,
# FOLDER/1.txt holds BYTES (hex), and the stand-in was started.
expect_handoff() {
    local folder=$1 bytes=$2 what=$3
    wait_for_exit "$pid" 10 || fail "the launcher did not end after $what"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "the launcher ended with exit code $EXIT_CODE after $what"
    local found
    found=$(od -An -tx1 "$folder/1.txt" | tr -d ' \n')
    [ "$found" = "$bytes" ] || fail "1.txt holds ${found:-nothing}, not $bytes, after $what"
    wait_for_record || fail "drill.exe was not started after $what"
}

# 1. A pick hands off and ends the launcher.
mkdir "$work/pick"
printf 'an older and longer hand-off\r\n' >"$work/pick/1.txt"
start "$work/pick"
read -r x0 y0 _ _ < <(client_geometry "$id")
# The frame's top-left corner stands at the designed 291, 171.
read -r left _ top _ < <(frame_extents "$id")
[ "$((x0 - left)),$((y0 - top))" = "291,171" ] || fail "frame at $((x0 - left)),$((y0 - top)), not 291,171"
# (Read whole first: grep -q would stop xprop early, failing the pipe.)
icons=$(xprop -id "$id" _NET_WM_ICON)
grep -q 'Icon (32 x 32)' <<<"$icons" || fail "the window has no 32 x 32 icon"
expect_icon_name "$id" "$box_title"
shot window
pick 4
expect_handoff "$work/pick" 340d0a "a pick"
wait_for_standins 10 || fail "drill.exe did not end"
[ "$(drill_starts)" = 1 ] || fail "drill.exe started $(drill_starts) times"
record=$(find "$work/records" -name 'start.*' | head -n 1)
[ "$(sed -n 1p "$record")" = "$work/pick" ] || fail "drill.exe started in $(sed -n 1p "$record"), not $work/pick"
[ "$(sed -n 2p "$record")" = "340d0a" ] || fail "drill.exe found $(sed -n 2p "$record") in 1.txt"
rm -f "$work/records"/start.*

# 2. Closing the window untouched hands nothing off.
mkdir "$work/close"
start "$work/close"
xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
wait_for_exit "$pid" 10 || fail "the launcher did not end after its window was closed"
pid=
[ "$EXIT_CODE" = 0 ] || fail "the launcher ended with exit code $EXIT_CODE after closing"
[ ! -e "$work/close/1.txt" ] || fail "closing the window wrote 1.txt"
wait_for_standins 10 || fail "drill.exe did not end"
[ "$(drill_starts)" = 0 ] || fail "closing the window started drill.exe"

# 3. A failed hand-off shows the error box and keeps the launcher open;
#    picking again once the cause is gone hands off.
mkdir -p "$work/fail/1.txt"
start "$work/fail"
pick 2
box=$(wait_for_window "$box_title" 10) || fail "no error box after a failed hand-off"
read -r _ _ bw bh < <(client_geometry "$box")
# A fixed dialog that asks for closing only (no resize, minimise or maximise
# function, handle or button in its Motif hints); openbox shows a minimise
# button on every window all the same, but neither resizes nor maximises it.
read -r _ functions decorations _ < <(xprop -id "$box" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
(( (functions & 0x1a) == 0 && (decorations & 0x64) == 0 )) \
    || fail "the error box asks for resize, minimise or maximise: functions $functions, decorations $decorations"
actions=$(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS)
grep -qE 'MAXIMIZE|RESIZE' <<<"$actions" && fail "the error box can be resized or maximised: $actions"
shot error-box
running_child "$pid" || fail "the launcher ended after a failed hand-off"
[ "$(drill_starts)" = 0 ] || fail "drill.exe started after a failed hand-off"
# The box's only button takes Enter.
xdotool windowactivate --sync "$box" key --clearmodifiers Return
for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^${box_title}\$" >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name "^${box_title}\$" >/dev/null 2>&1 && fail "the error box did not close"
xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1 || fail "the launcher window is gone after the error"
running_child "$pid" || fail "the launcher ended after the error box closed"
rmdir "$work/fail/1.txt"
pick 2
expect_handoff "$work/fail" 320d0a "the retry"

# 4. The field has the focus at start with its text selected: one typed key
#    replaces it and hands off the text it leaves ("5": no second character,
#    so the line is empty).
rm -f "$work/records"/start.*
mkdir "$work/type"
start "$work/type"
xdotool mousemove --window "$id" 150 16
shot hovered
xdotool key --clearmodifiers 5
expect_handoff "$work/type" 0d0a "a typed 5"

# 5. The keyboard alone: Alt+Down opens the list, Home and Down move to
#    "№3", Enter picks it.
rm -f "$work/records"/start.*
mkdir "$work/keys"
start "$work/keys"
open_list_by_keyboard
xdotool key --delay 50 Home Down Down Return
expect_handoff "$work/keys" 330d0a "Alt+Down, Home, Down, Down, Enter"

# 6. No exercise program anywhere: the pick shows the box and the launcher
#    stays; with the stand-in back on PATH, the next pick hands off once.
rm -f "$work/records"/start.*
mv "$work/bin/drill.exe" "$work/drill.exe"
mkdir "$work/missing"
start "$work/missing"
xdotool key --clearmodifiers Down
box=$(wait_for_window "$box_title" 10) || fail "no error box when drill.exe is missing"
shot missing-box
running_child "$pid" || fail "the launcher ended when drill.exe was missing"
found=$(od -An -tx1 "$work/missing/1.txt" | tr -d ' \n')
[ "$found" = 310d0a ] || fail "1.txt holds ${found:-nothing}, not 310d0a (1 CR LF), after the failed start"
cp -p "$work/drill.exe" "$work/bin/drill.exe"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^${box_title}\$" >/dev/null 2>&1 || break
    sleep 0.1
done
running_child "$pid" || fail "the launcher ended after the box for a missing drill.exe"
[ "$(drill_starts)" = 0 ] || fail "drill.exe started although it was missing"
xdotool windowactivate --sync "$id" key --clearmodifiers Down
expect_handoff "$work/missing" 320d0a "the pick after drill.exe was put back"
wait_for_standins 10 || fail "drill.exe did not end"
[ "$(drill_starts)" = 1 ] || fail "drill.exe started $(drill_starts) times after the retry"

# 7. Folders whose names are not UTF-8: the launcher's own (a copy of it
#    with the stand-in beside it), then one on PATH.
rm -f "$work/records"/start.*
own="$work/sch"$'\xf6'"ol"
mkdir "$own" "$work/own"
cp "$setlaunch" "$own/setlaunch"
mv "$work/bin/drill.exe" "$own/drill.exe"
start "$work/own" "$own/setlaunch"
xdotool key --clearmodifiers Down
expect_handoff "$work/own" 310d0a "a pick with drill.exe in a launcher folder named in Latin-1"

rm -f "$work/records"/start.*
odd="$work/"$'\xff\xfe'
mkdir "$odd" "$work/odd"
mv "$own/drill.exe" "$odd/drill.exe"
saved_path=$PATH
PATH="$odd:$PATH"
start "$work/odd"
PATH=$saved_path
xdotool key --clearmodifiers Down
expect_handoff "$work/odd" 310d0a "a pick with drill.exe in a PATH folder whose name is not UTF-8"

# 8. A drill.exe that ends at once with an error: the window goes at once,
#    then comes back where it was with the error box, and the launcher
#    stays; the next pick, with a working stand-in back, hands off once.
rm -f "$work/records"/start.*
mv "$odd/drill.exe" "$work/drill.exe"
# It ends once the test has seen the window go (within the launcher's watch).
cat >"$work/bin/drill.exe" <<'STANDIN'
#!/bin/sh
: >"$DRILL_RECORDS/start.$$"
while [ ! -e "$DRILL_RECORDS/go" ] && [ -d "$DRILL_RECORDS" ]; do sleep 0.05; done
exit 3
STANDIN
chmod +x "$work/bin/drill.exe"
mkdir "$work/ends"
start "$work/ends"
xdotool key --clearmodifiers Down
for _ in $(seq 20); do
    xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1 && fail "the window did not go at once after a pick"
: >"$work/records/go"
box=$(wait_for_window "$box_title" 20) || fail "no error box when drill.exe ended at once with 3"
shot ended-at-once-box
running_child "$pid" || fail "the launcher ended when drill.exe ended at once with 3"
[ "$(drill_starts)" = 1 ] || fail "drill.exe started $(drill_starts) times before the box"
id=$(wait_for_window "$title" 5) || fail "the window did not come back with the box"
read -r x y _ _ < <(client_geometry "$id")
[ "$x,$y" = "$x0,$y0" ] || fail "the window came back at $x,$y, not $x0,$y0"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^${box_title}\$" >/dev/null 2>&1 || break
    sleep 0.1
done
rm -f "$work/records"/start.*
cp -p "$work/drill.exe" "$work/bin/drill.exe"
xdotool windowactivate --sync "$id" key --clearmodifiers Down
expect_handoff "$work/ends" 320d0a "the pick after drill.exe ended at once"
wait_for_standins 10 || fail "drill.exe did not end after the retry"
[ "$(drill_starts)" = 1 ] || fail "drill.exe started $(drill_starts) times after the retry"

echo "setlaunch window: ok (window at $x0,$y0, error box ${bw}x${bh})"
