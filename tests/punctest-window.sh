#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real punctest in a real window: it opens centred on the screen with
# the question panel only, a tick and "Праверыць!" at their places widen it
# in place to show the results (on a screen too narrow for that, such as
# 1024x768, it moves left just enough for its whole frame to fit), and
# closing it ends the program with exit code 0. The checked window looks as
# the README's picture shows it, pixel for pixel, also after the pointer has
# rested on a result (which shows a tooltip) and gone.
#
#   tests/punctest-window.sh PUNCTEST [SCREENSHOT.png]
#
# Needs DISPLAY (run it through tests/with-x.sh). With a second argument it
# saves the picture of the checked window there instead (the README's
# picture, scripts/screenshot.sh).
set -uo pipefail
. "$(dirname "$0")/lib.sh"

punctest=$1
screenshot=${2:-}
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run through tests/with-x.sh"

"$punctest" &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT

id=$(wait_for_window "Тэст па пунктуацыі") || fail "the test window did not appear"
read -r first_x first_y _ _ < <(client_geometry "$id")
size=$(wait_for_size "$id" "401 617") || fail "client area at start is $size, not 401 617"
wait_for_frame "$id" || fail "the window manager did not frame the window"
read -r x0 y0 _ _ < <(client_geometry "$id")
# It appears where it stays: no jump once the frame is known.
[ "$first_x $first_y" = "$x0 $y0" ] || fail "the window jumped from $first_x,$first_y to $x0,$y0"

expect_frame_centred "$id" 401 617

# Its size is fixed: its Motif hints offer neither resizing nor maximising
# (no such function, handle or button).
read -r _ functions decorations _ < <(xprop -id "$id" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
(( (functions & 0x12) == 0 && (decorations & 0x44) == 0 )) \
    || fail "the window offers resizing or maximising: functions $functions, decorations $decorations"

# The taskbar shows the application title (the window's icon name).
expect_icon_name "$id" "Тэст па пунктуацыі"

# Tick items 1 and 4 and check: check box N sits at 312, 40 + 56 (N - 1) in
# the question panel, the button at 8, 584.
click_at "$id" $((312 + 8)) $((40 + 8))
click_at "$id" $((312 + 8)) $((40 + 56 * 3 + 8))
click_at "$id" $((8 + 188)) $((584 + 12))

size=$(wait_for_size "$id" "769 617") || fail "client area after checking is $size, not 769 617"
# Where the widened frame fits with its left edge kept, the window stays put;
# where it would run off the screen, it moves left just enough to end at the
# screen's right edge, and no higher or lower.
read -r screen_width screen_height < <(screen_size)
read -r left right top bottom < <(frame_extents "$id")
if [ $((x0 + 769 + right)) -le "$screen_width" ]; then
    x_expected=$x0
else
    x_expected=$((screen_width - right - 769))
fi
for _ in $(seq 50); do
    read -r x1 y1 _ _ < <(client_geometry "$id")
    [ "$x1 $y1" = "$x_expected $y0" ] && break
    # The window manager may take the move a moment after the new size.
    [ "$x_expected" = "$x0" ] && break
    sleep 0.1
done
[ "$x1 $y1" = "$x_expected $y0" ] || fail "widened, the window is at $x1,$y1, not $x_expected,$y0 (it was at $x0,$y0)"
(( x1 - left >= 0 && y1 - top >= 0 && x1 + 769 + right <= screen_width && y1 + 617 + bottom <= screen_height )) \
    || fail "the widened frame does not fit on the ${screen_width}x$screen_height screen: client at $x1,$y1"

# picture FILE: the window with its frame, as the learner sees it, and some
# of the screen around it; where that is not all on the screen, the client
# area alone.
if [ $((x1 - 20)) -ge 0 ] && [ $((x1 + 769 + 20)) -le "$screen_width" ] && [ $((y1 - 40)) -ge 0 ] \
    && [ $((y1 + 617 + 20)) -le "$screen_height" ]; then
    crop="$((769 + 40))x$((617 + 60))+$((x1 - 20))+$((y1 - 40))"
    client_only=
else
    crop="769x617+$x1+$y1"
    client_only=yes
fi
picture() {
    screenshot "$crop" "$1" || fail "screenshot failed"
}
if [ -n "$screenshot" ]; then
    picture "$screenshot"
else
    reference=$(dirname "$0")/../docs/punctest-checked.png
    # Kept when it differs, for a look.
    seen=$(mktemp --suffix=.png)
    # same_as_reference WHEN: the window comes to look as in the README's
    # picture once it has drawn what it has to.
    # The picture was taken under openbox: under other window managers,
    # whose frames look otherwise, the client area is held to it, as it is
    # where only the client area is pictured.
    # The parts are cut from pictures without their place on the screen.
    wm=$(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*# //p')
    part=()
    xprop -id "$wm" _NET_WM_NAME | grep -q '= "Openbox"$' || part=(-crop 769x617+20+40)
    expected=$(mktemp --suffix=.png)
    seen_part=$(mktemp --suffix=.png)
    [ -z "$client_only" ] || part=(-crop 769x617+20+40)
    convert "$reference" +repage "${part[@]}" "$expected"
    # The picture of the client area alone is that part already.
    [ -z "$client_only" ] || part=()
    same_as_reference() {
        for _ in $(seq 50); do
            picture "$seen"
            convert "$seen" +repage "${part[@]}" "$seen_part"
            compare -metric AE "$expected" "$seen_part" null: 2>/dev/null && return 0
            sleep 0.1
        done
        fail "$1, the window does not look as docs/punctest-checked.png (its picture: $seen)"
    }
    same_as_reference "after checking"
    # Result 2 names a set: the pointer resting on it brings its tooltip.
    xdotool mousemove --window "$id" $((408 + 8 + 175)) $((24 + 56 + 20))
    wait_for_popup "$id" punctest 10 >/dev/null || fail "no tooltip over result 2"
    # The pointer goes back to the button; the tooltip goes.
    xdotool mousemove --window "$id" $((8 + 188)) $((584 + 12))
    popups() { xdotool search --onlyvisible --classname punctest 2>/dev/null | grep -vx "$id"; }
    for _ in $(seq 100); do
        [ -z "$(popups)" ] && break
        sleep 0.1
    done
    [ -z "$(popups)" ] || fail "the tooltip stays after the pointer went"
    same_as_reference "after the pointer rested on result 2 and went"
fi

# Close it as a learner would, with the window manager's close key. KWin,
# just started on a busy machine, now and then lets the first press go by:
# there it is pressed again while the window stays; elsewhere once.
presses=1
[ "${WITH_X_WM:-openbox}" != kwin ] || presses=3
ended=
for _ in $(seq "$presses"); do
    xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4 2>/dev/null
    wait_for_exit "$pid" 5 && ended=1 && break
done
[ -n "$ended" ] || fail "punctest did not end after its window was closed"
trap - EXIT
[ -n "$screenshot" ] || rm -f "$seen" "$expected" "$seen_part"
[ "$EXIT_CODE" = 0 ] || fail "punctest ended with exit code $EXIT_CODE"
echo "punctest window: ok"
