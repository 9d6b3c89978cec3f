#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long a learner waits for drill.exe's window through the real Wine:
# from the key that picks a set in setlaunch to the window of a Windows
# drill.exe (tests/windows-window-drill.c, built here with mingw-w64) being
# mapped; besides, when setlaunch ended (it ends once the window is shown).
# Cases, each in a Wine folder of the benchmark's own:
#   - the pick at once after the launcher showed: the first start in a new
#     Wine folder (Wine sets the folder up first), later starts with Wine's
#     server not running, and with it running;
#   - the launcher open a while first, as while a learner reads the list
#     (the launcher readies Wine meanwhile): 3 s with Wine's server not
#     running, 12 s with no Wine folder yet;
#   - a brand-new learner on a PC with the ready Wine folder (made here
#     first with packaging/make-wine-template, as the package makes it):
#     no Wine folder, picked at once and 3 s after the window showed; the
#     disk the learner's Wine folder then takes;
#   - the morning after a Wine upgrade (simulated: the learner's Wine folder
#     stamped for an older wine.inf, a link to an older Wine's file),
#     picked at once and 3 s after the window showed;
#   - where this kernel runs 32-bit programs and Wine's 32-bit part and the
#     32-bit mingw-w64 compiler are installed, a 32-bit drill.exe for a
#     brand-new learner, picked at once (elsewhere said not measured).
# The cases above the new learner's have no ready Wine folder. Prints each
# start, then the median and range of each case and its ratio to the case
# "at once, server running" of the same run. A benchmark, not a test: it
# ends 0 whenever it could measure.
#
#   tests/with-x.sh bench/wine-start.sh SETLAUNCH [RUNS]
#
# RUNS (default 5): how many starts of each case but the first are timed.
# SETLAUNCH may be another build (say, one without the readying) to
# compare.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/tests/lib.sh"
setlaunch=$(realpath "$1")
runs=${2:-5}
[ -n "${DISPLAY:-}" ] || { echo "wine-start: no X display; run it under tests/with-x.sh" >&2; exit 2; }

work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDLLOVERRIDES="mscoree,mshtml=" PUNCTUATION_WINE_TEMPLATE="$work/no-template"
cleanup() {
    end_wine "$WINEPREFIX"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/bin" "$work/class"
x86_64-w64-mingw32-gcc -O2 -s -mwindows -o "$work/bin/drill.exe" "$root/tests/windows-window-drill.c" || exit 1
export PATH="$work/bin:$PATH"

now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc; }

# start_once LABEL [OPEN]: one start, the launcher left open OPEN seconds
# (default 0) before the key; prints the seconds to drill's window and to
# setlaunch's end, and keeps the first as a figure of the case LABEL.
start_once() {
    local label=$1 open=${2:-0}
    (cd "$work/class" && exec "$setlaunch" 2>/dev/null) &
    local pid=$! id shown='' ended=''
    id=$(wait_for_window "Беларуская мова") || { echo "wine-start: no launcher window" >&2; return 1; }
    sleep "$open"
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
    printf '%s: window %.2f s, setlaunch ended %.2f s\n' "$label" "${shown:-0}" "${ended:-0}"
    [ -n "$shown" ] && echo "$shown" >>"$work/figures.$(tr ' ,' '__' <<<"$label")"
    labels+=("$label")
}
labels=()

# No Wine process of this folder left, nor a Wine folder being set up.
stop_wine() {
    end_wine "$WINEPREFIX" || echo "wine-start: some processes of the Wine folder could not be ended" >&2
}

echo "== $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg); $(wine --version 2>/dev/null)"
start_once "at once, new Wine folder"
for _ in $(seq "$runs"); do
    stop_wine
    start_once "at once, server not running"
done
# Kept running, as while another Windows program is open.
stop_wine
wineserver -p
for _ in $(seq "$runs"); do
    start_once "at once, server running"
done
for _ in $(seq "$runs"); do
    stop_wine
    start_once "open 3 s, server not running" 3
done
for _ in $(seq "$runs"); do
    stop_wine
    rm -rf "$WINEPREFIX"
    start_once "open 12 s, no Wine folder yet" 12
done
stop_wine

# A brand-new learner where the PC has its ready Wine folder.
chmod 755 "$work"
if "$root/packaging/make-wine-template" "$work/template" 2>"$work/template.log"; then
    export PUNCTUATION_WINE_TEMPLATE="$work/template"
    for open in 0 3; do
        for _ in $(seq "$runs"); do
            stop_wine
            rm -rf "$WINEPREFIX"
            start_once "new learner, open $open s" "$open"
            du -s --block-size=1K "$WINEPREFIX" | cut -f1 >>"$work/folder-sizes"
        done
    done
    # The morning after a Wine upgrade.
    for open in 0 3; do
        for _ in $(seq "$runs"); do
            stop_wine
            echo 1600000000 >"$WINEPREFIX/.update-timestamp"
            ln -sfn /usr/lib/wine/older-wine/notepad.exe "$WINEPREFIX/drive_c/windows/system32/notepad.exe"
            start_once "upgrade morning, open $open s" "$open"
        done
    done
    # A 32-bit drill.exe, the school's usual one, where it can run here.
    "$root/tools/tiny-i386-program.sh" "$work/tiny-i386"
    if "$work/tiny-i386" 2>/dev/null && ! lacks_32_bit_part >/dev/null \
        && i686-w64-mingw32-gcc -O2 -s -mwindows -o "$work/bin/drill32.exe" "$root/tests/windows-window-drill.c"; then
        mv "$work/bin/drill.exe" "$work/bin/drill64.exe"
        mv "$work/bin/drill32.exe" "$work/bin/drill.exe"
        for _ in $(seq "$runs"); do
            stop_wine
            rm -rf "$WINEPREFIX"
            start_once "32-bit, new learner, at once"
        done
        mv "$work/bin/drill64.exe" "$work/bin/drill.exe"
    else
        echo "wine-start: the 32-bit drill is not measured: this kernel runs no 32-bit programs, or Wine's 32-bit part or i686-w64-mingw32-gcc is missing" >&2
    fi
    stop_wine
    sort -n "$work/folder-sizes" | awk '{ v[NR] = $1 } END {
        if (NR) printf "== the new learner'"'"'s Wine folder: %.1f MB [%.1f-%.1f], %d runs\n", v[int((NR + 1) / 2)] / 1024, v[1] / 1024, v[NR] / 1024, NR }'
else
    echo "wine-start: no ready Wine folder: $(tail -n 1 "$work/template.log")" >&2
fi

echo "== key to drill's window, s: median [min-max] of each case, ratio to \"at once, server running\"; load $(cut -d' ' -f1-3 /proc/loadavg)"
# median FILE: the median of the figures in FILE, nothing when it has none.
median() {
    sort -g "$1" 2>/dev/null | awk '{ v[NR] = $1 } END { if (NR) print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
reference=$(median "$work/figures.at_once__server_running")
printf '%s\n' "${labels[@]}" | awk '!seen[$0]++' | while IFS= read -r label; do
    sort -g "$work/figures.$(tr ' ,' '__' <<<"$label")" 2>/dev/null | awk -v label="$label" -v reference="$reference" '
        { v[NR] = $1 }
        END {
            if (NR == 0) { printf "%-32s no window seen\n", label; exit }
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            ratio = reference > 0 ? sprintf(", %.1fx", m / reference) : ""
            printf "%-32s %.2f [%.2f-%.2f], %d runs%s\n", label, m, v[1], v[NR], NR, ratio
        }'
done
# The goal for a brand-new learner's pick at once: within 3x the start with
# Wine's server running (on a quiet machine, within 0.6 s).
new=$(median "$work/figures.new_learner__open_0_s")
if [ -n "$new" ] && [ -n "$reference" ]; then
    awk -v new="$new" -v reference="$reference" 'BEGIN {
        printf "goal: new learner at once %.2f s, %.1fx the server running (at most 3x, 0.6 s quiet): %s\n",
            new, new / reference, new <= 3 * reference ? "met" : "MISSED" }'
fi
