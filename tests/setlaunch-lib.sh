# SPDX-License-Identifier: GPL-3.0-or-later
# What the launcher's real-window tests share: a temporary work folder with
# the stand-in exercise program on PATH, starting the launcher in a folder,
# screenshots. Sourced after lib.sh, with setlaunch (the program) and shots
# (a folder for screenshots, or empty) set.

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
box_title="Карэкцыйныя наборы"

shot() {
    [ -n "$shots" ] || return 0
    sleep 0.3
    import -window root -crop 320x260+240+60 "$shots/$1.png" || fail "screenshot $1 failed"
}

# start FOLDER [COMMAND...]: starts the launcher there (through COMMAND,
# prlimit for one, when given) and sets pid and id.
start() {
    local folder=$1 size
    shift
    (cd "$folder" && exec "$@" "$setlaunch") &
    pid=$!
    id=$(wait_for_window "$title") || fail "the launcher window did not appear"
    size=$(wait_for_size "$id" "187 29") || fail "client area is $size, not 187 29"
    xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
}
