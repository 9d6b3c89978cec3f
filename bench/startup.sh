#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up figures of the two programs against the smallest Qt Widgets window.
#
#   tests/with-x.sh bench/startup.sh [--runs N] [--setlaunch PATH] [--punctest PATH]
#
# Builds punctest and setlaunch in their own build folder, and the tools in
# bench/; then starts the minimal window, punctest and setlaunch in turn, N
# rounds (default 21, at least 9) after one warm-up round that is not counted,
# the order rotated every round. For each start it takes
#   - start-up: from the fork to the program's first top-level window being
#     mapped on the root window (with a window manager, its frame appearing);
#   - peak memory: the program's peak resident set size (wait4's ru_maxrss),
#     the window held open 0.5 s to take its first paint in, then closed as a
#     user closes it;
# and for setlaunch besides:
#   - hand-off: from the key press that picks a set to both setlaunch's
#     window having gone and a stand-in drill.exe having started; besides,
#     when the setlaunch process ended (it watches the start first; the
#     stand-in ends at once with 0).
# Besides, the minimal window is started at the size of each program's
# window (as the warm-up round found it), since the image Qt keeps of a
# window grows with its size. Prints medians with the range, and whether the
# goal is met: each program's start-up within 1.05x the minimal window's, its
# peak memory within 1.05x that of the minimal window of its own size, the
# hand-off under 20 ms. A benchmark, not a test: it ends 0 whenever it could measure.
#
# Needs a display: run it under tests/with-x.sh (a fresh Xvfb with openbox),
# or on a desktop. Settings:
#   --setlaunch PATH (or SETLAUNCH)  another setlaunch build instead of this
#                                    tree's
#   --punctest PATH (or PUNCTEST)    another punctest build instead of this
#                                    tree's, to try a change before making it
#   SETLAUNCH_KEYS                   the keys that pick a set (default
#                                    "alt+Down Down Return": open the list,
#                                    move to the next set, take it); the last
#                                    one is the timed key press
#   BENCH_BUILD_DIR                  where it builds (default build-bench/)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
runs=${RUNS:-21}
setlaunch=${SETLAUNCH:-}
punctest=${PUNCTEST:-}
read -r -a pick_keys <<<"${SETLAUNCH_KEYS:-alt+Down Down Return}"

while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --setlaunch) setlaunch=$2; shift 2 ;;
    --punctest) punctest=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--setlaunch PATH] [--punctest PATH]" >&2; exit 2 ;;
    esac
done
if ! [[ $runs =~ ^[0-9]+$ ]] || [ "$runs" -lt 9 ]; then
    echo "startup: --runs must be at least 9" >&2
    exit 2
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "startup: no X display; run it as: tests/with-x.sh bench/startup.sh" >&2
    exit 2
fi

# --- Build ------------------------------------------------------------------
echo "== Building (in $build)"
mkdir -p "$build"
buildlog=$build/build.log
cmake -S "$root" -B "$build/programs" -G Ninja -DBUILD_TESTING=OFF >"$buildlog" 2>&1 \
    || { cat "$buildlog" >&2; exit 1; }
cmake --build "$build/programs" >>"$buildlog" 2>&1 || { cat "$buildlog" >&2; exit 1; }
cmake -S "$root/bench" -B "$build/tools" -G Ninja >>"$buildlog" 2>&1 \
    || { cat "$buildlog" >&2; exit 1; }
cmake --build "$build/tools" >>"$buildlog" 2>&1 || { cat "$buildlog" >&2; exit 1; }

probe=$build/tools/startup-probe
minimal=$build/tools/minimal-window
punctest=${punctest:-$build/programs/punctuation-test/punctest}
for program in "$punctest" ${setlaunch:+"$setlaunch"}; do
    [ -x "$program" ] || { echo "startup: $program is not an executable" >&2; exit 2; }
done
if [ -z "$setlaunch" ] && [ -x "$build/programs/set-launcher/setlaunch" ]; then
    setlaunch=$build/programs/set-launcher/setlaunch
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/programs.log
# setlaunch runs from a copy in a folder of its own, with the stand-in
# drill.exe beside it and on PATH, so whichever it looks in first, it starts
# the stand-in; it writes its hand-off file into its own working folder.
if [ -n "$setlaunch" ]; then
    mkdir "$work/launcher" "$work/cwd"
    cp "$setlaunch" "$work/launcher/setlaunch"
    cp "$build/tools/drill.exe" "$work/launcher/drill.exe"
    setlaunch_copy=$work/launcher/setlaunch
    export PATH="$work/launcher:$PATH"
    export BENCH_DRILL_STAMP=$work/drill-stamp
fi

# --- Measure ----------------------------------------------------------------
results=$work/results  # lines: NAME ROUND key=value...
round=0

measure() { # NAME: one start of that program
    local name=$1 line
    # The window's size is two words, its width and height.
    # shellcheck disable=SC2086
    case $name in
    minimal) line=$("$probe" -- "$minimal" 2>>"$log") ;;
    minimal-punctest) line=$("$probe" -- "$minimal" ${size[punctest]} 2>>"$log") ;;
    minimal-setlaunch) line=$("$probe" -- "$minimal" ${size[setlaunch]} 2>>"$log") ;;
    punctest) line=$("$probe" -- "$punctest" 2>>"$log") ;;
    setlaunch) line=$("$probe" --chdir "$work/cwd" -- "$setlaunch_copy" 2>>"$log") ;;
    handoff)
        local args=() key
        for key in "${pick_keys[@]}"; do args+=(--pick "$key"); done
        line=$("$probe" --chdir "$work/cwd" --drill-stamp "$BENCH_DRILL_STAMP" "${args[@]}" \
            -- "$setlaunch_copy" 2>>"$log")
        ;;
    esac || {
        echo "startup: measuring $name failed; the programs said:" >&2
        tail -n 20 "$log" >&2
        exit 1
    }
    echo "$name $round $line" >>"$results"
}

programs=(minimal punctest)
[ -n "$setlaunch" ] && programs+=(setlaunch handoff)

echo "== Measuring: ${programs[*]} and the minimal window at their sizes; 1 warm-up round, then $runs rounds"
for name in "${programs[@]}"; do measure "$name"; done
# Each program's window size, as the warm-up round found it: "WIDTH HEIGHT".
declare -A size
for name in punctest ${setlaunch:+setlaunch}; do
    size[$name]=$(awk -v name="$name" '$1 == name {
        for (i = 3; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
        print v["width"] " " v["height"]; exit }' "$results")
    programs+=("minimal-$name")
    measure "minimal-$name"
done
: >"$results"
count=${#programs[@]}
for ((round = 1; round <= runs; round++)); do
    for ((i = 0; i < count; i++)); do
        measure "${programs[(i + round) % count]}"
    done
    printf '.'
done
echo

# --- Report -----------------------------------------------------------------
stats() { # NAME KEY: prints "median min max" of that figure
    awk -v name="$1" -v key="$2" '
        $1 == name { for (i = 3; i <= NF; i++) { split($i, kv, "="); if (kv[1] == key) print kv[2] } }
    ' "$results" | median_range
}
median_range() { # [DIGITS] < numbers, one a line: prints "median min max"
    sort -g | awk -v digits="${1:-1}" '
        { v[NR] = $1 }
        END {
            if (NR == 0) { print "- - -"; exit }
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            f = "%." digits "f"
            printf f " " f " " f "\n", m, v[1], v[NR]
        }'
}
# NAME KEY [BASE]: the median over the rounds of the figure divided by that of
# BASE (default: the minimal window) in the same round. Runs next to each
# other share the machine's state, so this ratio drifts less than the ratio
# of the two medians.
paired_ratio() {
    awk -v name="$1" -v key="$2" -v basename="${3:-minimal}" '
        function value(   i, kv) {
            for (i = 3; i <= NF; i++) { split($i, kv, "="); if (kv[1] == key) return kv[2] }
        }
        $1 == basename { base[$2] = value() }
        $1 == name { mine[$2] = value() }
        END { for (r in mine) if (r in base && base[r] > 0) print mine[r] / base[r] }
    ' "$results" | median_range 2 | cut -d' ' -f1
}
mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
within() { awk -v r="$1" -v limit="$2" 'BEGIN { exit !(r <= limit) }'; }


qt=$(pkg-config --modversion Qt6Core 2>/dev/null || echo "?")
echo
echo "Start-up figures: $runs runs each, alternated; Qt $qt; $(nproc) CPUs;" \
    "display $DISPLAY"
printf '%-22s %30s %7s %30s %7s %8s\n' "" "start-up ms: median [min-max]" "ratio" \
    "peak memory MiB: median [min-max]" "ratio" "CPU ms"
verdicts=()
missed=0
for name in minimal punctest setlaunch minimal-punctest minimal-setlaunch; do
    [[ $name == *setlaunch ]] && [ -z "$setlaunch" ] && continue
    read -r ms ms_min ms_max < <(stats "$name" startup_ms)
    read -r kb kb_min kb_max < <(stats "$name" peak_rss_kb)
    read -r cpu _ _ < <(stats "$name" cpu_ms)
    ms_ratio=$(paired_ratio "$name" startup_ms)
    kb_ratio=$(paired_ratio "$name" peak_rss_kb)
    label=$name
    [ "$name" = minimal ] && label="minimal window"
    if [[ $name == minimal-* ]]; then
        label="  at ${name#minimal-}'s size"
    elif [ "$name" != minimal ]; then
        # Memory is compared with the minimal window of the program's size.
        kb_ratio=$(paired_ratio "$name" peak_rss_kb "minimal-$name")
    fi
    printf '%-22s %30s %7s %30s %7s %8s\n' "$label" "$ms [$ms_min-$ms_max]" "${ms_ratio}x" \
        "$(mib "$kb") [$(mib "$kb_min")-$(mib "$kb_max")]" "${kb_ratio}x" "$cpu"
    [[ $name == minimal* ]] && continue
    for figure in "start-up:$ms_ratio:the minimal window's" \
        "peak memory:$kb_ratio:that of the minimal window of its size (${size[$name]/ /x})"; do
        IFS=: read -r what ratio base <<<"$figure"
        if within "$ratio" 1.05; then
            verdicts+=("$name $what ${ratio}x $base: met")
        else
            verdicts+=("$name $what ${ratio}x $base: MISSED")
            missed=1
        fi
    done
done
if [ -n "$setlaunch" ]; then
    read -r ho ho_min ho_max < <(stats handoff handoff_ms)
    read -r drill _ _ < <(stats handoff drill_ms)
    read -r window _ _ < <(stats handoff window_ms)
    read -r ended ended_min ended_max < <(stats handoff ended_ms)
    echo
    echo "hand-off (key press to setlaunch's window gone and drill.exe started):" \
        "median $ho ms [$ho_min-$ho_max]; window gone after $window ms, drill.exe started after $drill ms"
    echo "setlaunch process ended (after watching the start) after: median $ended ms [$ended_min-$ended_max]"
    if within "$ho" 19.999; then
        verdicts+=("setlaunch hand-off $ho ms: met")
    else
        verdicts+=("setlaunch hand-off $ho ms: MISSED")
        missed=1
    fi
else
    echo
    echo "setlaunch: not measured (this tree has no set-launcher; give one with --setlaunch PATH)"
fi

echo
echo "Goal: each program within 1.05x the minimal window's start-up, and the peak memory" \
    "of the minimal window of its own size; hand-off under 20 ms."
printf '  %s\n' "${verdicts[@]}"
echo "(A ratio is the median, over the rounds, of the program's figure divided by the
minimal window's in the same round; for peak memory, the minimal window of the program's size.)"
if [ "$missed" -eq 0 ] && [ -n "$setlaunch" ]; then
    echo "Goal met."
elif [ "$missed" -eq 0 ]; then
    echo "Goal met for what was measured (setlaunch not measured)."
else
    echo "Goal missed."
fi
cp "$results" "$build/startup-runs.txt"
echo "(Each run's figures: $build/startup-runs.txt)"
exit 0
