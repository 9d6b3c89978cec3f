#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The launcher's field behaves as the teachers' guide warns (docs/be/teachers.html,
# "Праграма «Карэкцыйныя наборы» і клавіятура"), on a real display:
#  - right after the start, Up with the list closed starts nothing, and Down
#    starts «№1», the set shown;
#  - «Выдаліць» and «Выразаць» from the field's right-click menu, on the
#    field's whole text, hand the exercise program an empty line at once;
#    «Капіраваць» hands over nothing.
#
#   tests/setlaunch-guide.sh SETLAUNCH [SCREENSHOT_FOLDER]   (run through with-x.sh)
set -uo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/setlaunch-lib.sh"

# The launcher as started here: its error output, where a Qt warning would
# go, kept to be looked at in the end.
cat >"$work/launcher" <<LAUNCHER
#!/bin/sh
exec "$setlaunch" 2>>"$work/stderr"
LAUNCHER
chmod +x "$work/launcher"
launch() { start "$1" "$work/launcher"; }

# expect_start FOLDER BYTES WHAT: the launcher has ended with exit code 0,
# after one start of drill.exe that found 1.txt holding BYTES (hex).
expect_start() {
    wait_for_exit "$pid" 10 || fail "the launcher did not end after $3"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "the launcher ended with exit code $EXIT_CODE after $3"
    wait_for_standins 10 || fail "drill.exe did not end after $3"
    [ "$(drill_starts)" = 1 ] || fail "drill.exe started $(drill_starts) times after $3"
    local record bytes
    record=$(find "$DRILL_RECORDS" -name 'start.*' ! -name '*.part')
    bytes=$(sed -n 2p "$record")
    [ "$(sed -n 1p "$record")" = "$1" ] || fail "drill.exe started in $(sed -n 1p "$record") after $3"
    [ "$bytes" = "$2" ] || fail "1.txt held $bytes after $3, not $2"
    rm -f "$record"
}

# menu_item N: in the field's right-click menu, opened on the field's whole
# text, clicks item N from the top (1 «Адрабіць» … 7 «Вылучыць усё»; a
# separator follows items 2 and 6).
menu_item() {
    local n=$1 menu x y w h row
    xdotool key --clearmodifiers ctrl+a
    xdotool mousemove --window "$id" 140 16 click 3
    menu=$(wait_for_popup "$id" setlaunch) || fail "the field's right-click menu did not open"
    read -r x y w h < <(client_geometry "$menu")
    # Rows of 19 pixels below a 2-pixel border; each separator 9 pixels.
    row=$((2 + (n - 1) * 19 + (n > 2 ? 9 : 0) + (n > 6 ? 9 : 0)))
    shot "menu-$n"
    xdotool mousemove $((x + w / 2)) $((y + row + 9)) click 1
}

# 1. Up starts nothing; Down then starts «№1».
mkdir "$work/arrows"
launch "$work/arrows"
xdotool key --clearmodifiers Up
# Once the launcher has opened its list for a later Alt+Down, it has handled
# the Up before it.
open_list_by_keyboard
[ "$(drill_starts)" = 0 ] || fail "Up with the list closed started drill.exe"
running_child "$pid" || fail "the launcher ended after Up with the list closed"
xdotool key --clearmodifiers Escape
list_open() { xdotool search --onlyvisible --classname setlaunch 2>/dev/null | grep -vqx "$id"; }
for _ in $(seq 50); do
    list_open || break
    sleep 0.1
done
list_open && fail "Escape did not close the list"
xdotool key --clearmodifiers Down
expect_start "$work/arrows" 310d0a "Up, then Down with the list closed"

# 2. «Выдаліць» and «Выразаць» hand over an empty line at once.
for item in 6:Выдаліць 3:Выразаць; do
    mkdir "$work/menu-${item%%:*}"
    launch "$work/menu-${item%%:*}"
    menu_item "${item%%:*}"
    expect_start "$work/menu-${item%%:*}" 0d0a "«${item#*:}» from the field's menu"
done

# 3. «Капіраваць» hands over nothing: the Down after it starts «№1».
mkdir "$work/copy"
launch "$work/copy"
menu_item 4
open_list_by_keyboard
[ "$(drill_starts)" = 0 ] || fail "«Капіраваць» from the field's menu started drill.exe"
running_child "$pid" || fail "the launcher ended after «Капіраваць» from the field's menu"
xdotool key --clearmodifiers Return
expect_start "$work/copy" 310d0a "«Капіраваць», then Alt+Down and Enter"
[ ! -s "$work/stderr" ] || fail "the launcher wrote to its error output: $(cat "$work/stderr")"
echo "setlaunch as the teachers' guide says: ok"
