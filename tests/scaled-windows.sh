#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Both programs at scale factor 2 (QT_SCALE_FACTOR=2), on a screen too low
# for the test window at that scale (1366x768, 1920x1080 at 200 %), under a
# real window manager:
#  - punctest opens with its whole frame on the screen, its questions
#    scrolling in it; «Праверыць!» is reached and checks, in a fresh window
#    each time: by Tab and Enter; by Tab, which scrolls it into view, and a
#    click; by the mouse wheel and a click; the widened window with the
#    results is still whole on the screen;
#  - the launcher's error box is centred over the launcher's window, frame
#    and all, within two pixels.
#
#   tests/scaled-windows.sh PUNCTEST SETLAUNCH [SCREENSHOT_FOLDER]
#
# Needs DISPLAY (run it through tests/with-x.sh, WITH_X_SCREEN the screen).
# With a third argument it saves pictures of the screen there.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

punctest=$1
setlaunch=$(realpath "$2")
shots=${3:-}
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run through tests/with-x.sh"
export QT_SCALE_FACTOR=2
scale=2
items=${PUNCTEST_ITEMS:?the number of items}

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

read -r screen_width screen_height < <(screen_size)

shot() {
    [ -n "$shots" ] || return 0
    screenshot "${screen_width}x${screen_height}+0+0" "$shots/$1.png" || fail "screenshot $1 failed"
}

# frame_on_screen ID: whether the window's whole frame is on the screen.
frame_on_screen() {
    local x y w h left right top bottom
    read -r x y w h < <(client_geometry "$1")
    read -r left right top bottom < <(frame_extents "$1")
    [ -n "$bottom" ] && ((x - left >= 0 && y - top >= 0 && x + w + right <= screen_width
        && y + h + bottom <= screen_height))
}

# expect_on_screen ID WHEN: the whole frame comes to be on the screen (the
# window manager may move the window a moment after framing it).
expect_on_screen() {
    for _ in $(seq 50); do
        frame_on_screen "$1" && return 0
        sleep 0.1
    done
    fail "$2, the window's frame is not all on the ${screen_width}x$screen_height screen: client $(client_geometry "$1"), frame $(frame_extents "$1")"
}

# start_test: starts punctest, sets pid, id and width (its client area's
# width), once its whole frame is on the screen and it has the focus.
start_test() {
    "$punctest" &
    pid=$!
    id=$(wait_for_window "Тэст па пунктуацыі") || fail "the test window did not appear"
    wait_for_frame "$id" || fail "the window manager did not frame the test window"
    expect_on_screen "$id" "at start"
    activate "$id" || fail "the test window did not take the keyboard focus"
    read -r _ _ width _ < <(client_geometry "$id")
}

# expect_checked HOW: the window widens to show the results and stays whole
# on the screen; then it is closed.
expect_checked() {
    local now=
    for _ in $(seq 100); do
        read -r _ _ now _ < <(client_geometry "$id")
        [ "$now" -gt "$width" ] && break
        sleep 0.1
    done
    [ "$now" -gt "$width" ] || fail "$1 did not check: the window did not widen for the results"
    expect_on_screen "$id" "after $1"
    shot "checked-$2"
    kill "$pid" 2>/dev/null
    wait_for_exit "$pid" 10 || fail "punctest did not end"
    pid=
}

# Tab from the first box to the button: one Tab per other box, and one more.
tabs=()
for _ in $(seq "$items"); do tabs+=(Tab); done

# click_button: clicks «Праверыць!» where it shows once the questions are
# scrolled to the end: 8, 584 in the question panel, 377x25, 8 from the
# panel's bottom at 617 (logical pixels); where they do not scroll, at its
# place.
click_button() {
    local h bottom_gap=$((617 - 584 - 12)) y
    read -r _ _ _ h < <(client_geometry "$id")
    y=$(((584 + 12) * scale))
    [ "$h" -ge $((617 * scale)) ] || y=$((h - bottom_gap * scale))
    click_at "$id" $(((8 + 188) * scale)) "$y"
}

# 1. Tab to the button, Enter.
start_test
shot start
xdotool key --delay 30 "${tabs[@]}" Return
expect_checked "Tab and Enter" keys

# 2. Tab to the button, which scrolls it into view, and a click on it.
start_test
xdotool key --delay 30 "${tabs[@]}"
click_button
expect_checked "Tab and a click" tab-click

# 3. The mouse wheel over the questions to their end, and a click.
start_test
xdotool mousemove --window "$id" $((150 * scale)) $((200 * scale))
xdotool click --repeat 20 --delay 20 5
click_button
expect_checked "the mouse wheel and a click" wheel-click

# 4. The launcher's box after a failed hand-off (a folder is in the way of
#    "1.txt"): its frame's centre is the launcher frame's, within two
#    pixels (centres in half pixels).
mkdir -p "$work/launch/1.txt"
(cd "$work/launch" && exec "$setlaunch") &
pid=$!
launcher=$(wait_for_window "Беларуская мова") || fail "the launcher window did not appear"
wait_for_frame "$launcher" || fail "the window manager did not frame the launcher"
activate "$launcher" || fail "the launcher window did not take the keyboard focus"
xdotool key --clearmodifiers Down
box=$(wait_for_window "Карэкцыйныя наборы" 10) || fail "no error box after a failed hand-off"
wait_for_frame "$box" || fail "the error box was not framed"
shot error-box
read -r lx ly lw lh < <(client_geometry "$launcher")
read -r lleft lright ltop lbottom < <(frame_extents "$launcher")
read -r bx by bw bh < <(client_geometry "$box")
read -r left right top bottom < <(frame_extents "$box")
dx=$(((2 * (bx - left) + left + bw + right) - (2 * (lx - lleft) + lleft + lw + lright)))
dy=$(((2 * (by - top) + top + bh + bottom) - (2 * (ly - ltop) + ltop + lh + lbottom)))
(( ${dx#-} <= 4 && ${dy#-} <= 4 )) \
    || fail "the error box is off the launcher's centre by $((dx / 2)),$((dy / 2)) (box $bx,$by ${bw}x$bh framed $left $right $top $bottom; window $lx,$ly ${lw}x$lh framed $lleft $lright $ltop $lbottom)"
kill "$pid" 2>/dev/null
wait_for_exit "$pid" 10 || fail "the launcher did not end"
pid=

echo "scaled windows on ${screen_width}x$screen_height: ok"
