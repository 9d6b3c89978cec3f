# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# What the launcher's real-window tests share: a temporary work folder with
# the stand-in exercise program on PATH, starting the launcher in a folder,
# screenshots. Sourced after lib.sh by a script called as
#   SCRIPT SETLAUNCH [SCREENSHOT_FOLDER]
# it sets setlaunch (the program) and shots (the folder, or empty).

setlaunch=$(realpath "$1")
shots=${2:-}
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run through tests/with-x.sh"

work=$(mktemp -d)
pid=
cleanup() {
    # A launcher held stopped is resumed so that it can end.
    [ -n "$pid" ] && kill -CONT "$pid" 2>/dev/null && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The stand-in exercise program, found through PATH.
install_drill_standin "$work"

title="Беларуская мова"
# shellcheck disable=SC2034 # read by the scripts that source this file
box_title="Карэкцыйныя наборы"

shot() {
    [ -n "$shots" ] || return 0
    screenshot 400x260+220+60 "$shots/$1.png" || fail "screenshot $1 failed"
}

# only_own_path: from here on, the launcher started by start sees on PATH
# only this test's folders (those in work), one of them holding the tools
# the stand-ins use: a drill.exe the machine has elsewhere (the technician's
# guide puts one into /usr/local/bin) is never found.
only_own_path() {
    local tool
    mkdir -p "$work/tools"
    for tool in sh od tr mv pwd cat sleep; do
        ln -s "$(type -P "$tool")" "$work/tools/$tool" || fail "no $tool for the stand-ins"
    done
    PATH="$PATH:$work/tools"
    own_path_only=yes
}
own_path_only=

# launcher_path: PATH as the launcher gets it.
launcher_path() {
    local IFS=: folder own=
    [ -n "$own_path_only" ] || { echo "$PATH"; return; }
    for folder in $PATH; do
        [[ $folder == "$work"/* ]] && own=${own:+$own:}$folder
    done
    echo "$own"
}

# start FOLDER [PROGRAM]: starts the launcher (or another copy of it, or a
# script that ends in exec of it) there and sets pid and id.
start() {
    local size path
    path=$(launcher_path)
    (cd "$1" && PATH=$path exec "${2:-$setlaunch}") &
    pid=$!
    id=$(wait_for_window "$title") || fail "the launcher window did not appear (started in $1)"
    size=$(wait_for_size "$id" "187 29") || fail "client area is $size, not 187 29"
    xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
}

# open_list_by_keyboard: Alt+Down in the field, and waits for the list.
open_list_by_keyboard() {
    xdotool key --clearmodifiers alt+Down
    wait_for_popup "$id" setlaunch >/dev/null || fail "Alt+Down did not open the list"
}

# pick N: opens the list with the mouse on the drop-down button and clicks
# item N (1 … 7).
pick() {
    local n=$1 popup x y w h
    click_at "$id" $((120 + 65 - 9)) $((6 + 10))
    popup=$(wait_for_popup "$id" setlaunch) || fail "the list did not open"
    read -r x y w h < <(client_geometry "$popup")
    [ "$w" = 65 ] || fail "the list is $w pixels wide, not the combo box's 65"
    shot list-open
    # Seven rows of equal height fill the list.
    xdotool mousemove $((x + w / 2)) $((y + h * (2 * n - 1) / 14)) click 1
}
