#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long a learner waits for drill.exe's window through the real Wine:
# from the key that picks a set in setlaunch to the window of a Windows
# drill.exe (tests/windows-window-drill.c, built here with mingw-w64) being
# mapped, for the first start in a new Wine folder (Wine sets the folder up
# first) and for later starts in it; besides, when setlaunch ended (it ends
# once the window is shown). A benchmark, not a test: it ends 0 whenever it
# could measure.
#
#   tests/with-x.sh bench/wine-start.sh SETLAUNCH [LATER_RUNS]
#
# LATER_RUNS (default 5): how many later starts are timed.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/tests/lib.sh"
setlaunch=$(realpath "$1")
later=${2:-5}
[ -n "${DISPLAY:-}" ] || { echo "wine-start: no X display; run it under tests/with-x.sh" >&2; exit 2; }

work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null
    timeout 60 wineserver -w 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/bin" "$work/class"
x86_64-w64-mingw32-gcc -O2 -s -mwindows -o "$work/bin/drill.exe" "$root/tests/windows-window-drill.c" || exit 1
export PATH="$work/bin:$PATH"

now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc; }

# One start: prints the seconds to drill's window and to setlaunch's end.
start_once() {
    (cd "$work/class" && exec "$setlaunch" 2>/dev/null) &
    local pid=$! id shown= ended=
    id=$(wait_for_window "Беларуская мова") || { echo "wine-start: no launcher window" >&2; return 1; }
    xdotool windowactivate --sync "$id" >/dev/null 2>&1
    local t0
    t0=$(now)
    xdotool key --clearmodifiers Down
    for _ in $(seq 1200); do
        if [ -z "$shown" ] && xdotool search --onlyvisible --name '^drill$' >/dev/null 2>&1; then
            shown=$(since "$t0")
        fi
        if [ -z "$ended" ] && ! kill -0 "$pid" 2>/dev/null; then
            ended=$(since "$t0")
        fi
        [ -n "$shown" ] && [ -n "$ended" ] && break
        sleep 0.05
    done
    wait "$pid" 2>/dev/null
    # The drill ends by itself a second after its window shows.
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name '^drill$' >/dev/null 2>&1 || break
        sleep 0.05
    done
    printf '%s window %.2f s, setlaunch ended %.2f s\n' "$2" "${shown:-0}" "${ended:-0}"
}

start_once first "first start (new Wine folder):"
for i in $(seq "$later"); do
    # Wine's server ends a few seconds after its last program: a start
    # after a while finds none running.
    timeout 60 wineserver -w 2>/dev/null
    start_once later "later start $i, Wine's server not running:"
done
for i in $(seq "$later"); do
    start_once later "later start $i, Wine's server running:"
done
