#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A hurried learner picks with the keyboard alone, as fast as keys go
# (Alt+Down, Down, Return, 12 ms apart), again and again, and drill.exe ends
# at once with an error each time: every error box comes whole, as the
# learner sees it on the screen: its full size (the same each time, with room
# for the text and the button), the same picture each time (its text and
# its OK button drawn), and centred over the launcher's window, which is
# back where it was.
#
#   tests/setlaunch-fast-picks.sh SETLAUNCH [SCREENSHOT_FOLDER]
#
# Needs DISPLAY (run it through tests/with-x.sh). With a second argument it
# saves the picture of the first box.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/setlaunch-lib.sh"

rounds=17
printf '#!/bin/sh\nexit 3\n' >"$work/bin/drill.exe"
mkdir "$work/class"
start "$work/class"
read -r lx ly lw lh < <(client_geometry "$id")
read -r lleft lright ltop lbottom < <(frame_extents "$id")
first_size='' first_picture=''
for round in $(seq "$rounds"); do
    activate "$id" || fail "round $round: the launcher window did not take the focus"
    xdotool key --delay 12 alt+Down Down Return
    box=$(wait_for_window "$box_title" 20) || fail "round $round: no error box"
    wait_for_frame "$box" || fail "round $round: the error box was not framed"
    # The box as drawn, once it has stopped changing.
    read -r bx by bw bh < <(client_geometry "$box")
    screenshot "${bw}x${bh}+${bx}+${by}" "$work/box.png" || fail "round $round: the box kept changing"
    picture=$(convert "$work/box.png" rgb:- | md5sum)
    [ "$bh" -ge 60 ] || fail "round $round: the error box is ${bw}x${bh}, too low for its text and button"
    if [ -z "$first_size" ]; then
        first_size="$bw $bh" first_picture=$picture
        [ -n "$shots" ] && cp "$work/box.png" "$shots/fast-pick-box.png"
    fi
    [ "$bw $bh" = "$first_size" ] || fail "round $round: the error box is ${bw}x${bh}, the first was ${first_size/ /x}"
    [ "$picture" = "$first_picture" ] || fail "round $round: the error box looks other than the first"
    # The launcher's window is back where it was, and the box's frame is
    # centred over the launcher's frame (centres in half pixels, within one).
    read -r x y _ _ < <(client_geometry "$id")
    [ "$x $y" = "$lx $ly" ] || fail "round $round: the launcher's window came back at $x,$y, not $lx,$ly"
    read -r left right top bottom < <(frame_extents "$box")
    dx=$(((2 * (bx - left) + left + bw + right) - (2 * (lx - lleft) + lleft + lw + lright)))
    dy=$(((2 * (by - top) + top + bh + bottom) - (2 * (ly - ltop) + ltop + lh + lbottom)))
    (( ${dx#-} <= 2 && ${dy#-} <= 2 )) \
        || fail "round $round: the error box is off the launcher's centre by $((dx / 2)),$((dy / 2)) (box $bx,$by ${bw}x$bh framed $left $right $top $bottom; window $lx,$ly ${lw}x$lh framed $lleft $lright $ltop $lbottom)"
    xdotool windowactivate --sync "$box" key --clearmodifiers Return >/dev/null 2>&1
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^${box_title}\$" >/dev/null 2>&1 || break
        sleep 0.1
    done
    xdotool search --onlyvisible --name "^${box_title}\$" >/dev/null 2>&1 && fail "round $round: the box did not close"
    running_child "$pid" || fail "round $round: the launcher ended"
done
echo "setlaunch fast keyboard picks: every box whole, $rounds rounds: ok"
