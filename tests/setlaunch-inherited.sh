#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real setlaunch started by a parent that left its signals in a state of
# its own (SIGCHLD ignored, as some session scripts leave it; signals
# blocked), each with a drill.exe that ends at once with 1, is killed, or
# ends with 0. Whatever it inherited, the launcher tells the outcome as it
# does for a plain parent: the error box and the launcher staying for the
# first two, the launcher ending with 0 for the last; and drill.exe starts
# with every signal at its default and none blocked.
#
#   tests/setlaunch-inherited.sh SETLAUNCH      (through tests/with-x.sh)
set -uo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/setlaunch-lib.sh"

# The stand-in records its ignored and blocked signals (the masks in
# /proc/self/status), then ends as $work/outcome says.
cat >"$work/bin/drill.exe" <<'STANDIN'
#!/bin/sh
while read -r key value; do
    case $key in SigIgn:) ignored=$value ;; SigBlk:) blocked=$value ;; esac
done </proc/$$/status
echo "$ignored $blocked" >"$DRILL_RECORDS/signals.$$.part"
mv "$DRILL_RECORDS/signals.$$.part" "$DRILL_RECORDS/signals.$$"
eval "$(cat "$DRILL_HOME/outcome")"
STANDIN

# parent STATE: a program that leaves the signals in STATE and runs the
# launcher in its place.
parent() {
    local script="$work/parent-$1"
    cat >"$script" <<PARENT
#!${PYTHON3:-python3}
import os, signal
state = "$1"
if state in ("sigchld-ignored", "both"):
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
if state in ("signals-blocked", "both"):
    signal.pthread_sigmask(signal.SIG_BLOCK, set(signal.Signals) - {signal.SIGKILL, signal.SIGSTOP})
os.execv("$setlaunch", ["$setlaunch"])
PARENT
    chmod +x "$script"
    echo "$script"
}

case_line() { # STATE OUTCOME-SCRIPT BOX(yes|no)
    local state=$1 outcome=$2 box=$3 label="$1, $2" signals
    rm -f "$work/records"/signals.*
    echo "$outcome" >"$work/outcome"
    mkdir -p "$work/class"
    start "$work/class" "$(parent "$state")"
    pick 1
    if [ "$box" = yes ]; then
        wait_for_window "$box_title" 10 >/dev/null || fail "$label: no error box"
        running_child "$pid" || fail "$label: the launcher ended"
        xdotool key --clearmodifiers Return
        for _ in $(seq 100); do
            xdotool search --onlyvisible --name "^${box_title}\$" >/dev/null 2>&1 || break
            sleep 0.1
        done
        xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
    fi
    wait_for_exit "$pid" 10 || fail "$label: the launcher did not end"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "$label: the launcher ended with $EXIT_CODE"
    if [ "$box" = no ] && xdotool search --onlyvisible --name "^${box_title}\$" >/dev/null 2>&1; then
        fail "$label: an error box"
    fi
    for _ in $(seq 100); do
        ls "$work/records"/signals.[0-9]* >/dev/null 2>&1 && break
        sleep 0.1
    done
    signals=$(cat "$work/records"/signals.[0-9]* 2>/dev/null) || fail "$label: drill.exe did not start"
    [ "$signals" = "0000000000000000 0000000000000000" ] \
        || fail "$label: drill.exe started with signals ignored and blocked: $signals"
    echo "ok: $label"
}

#         inherited          drill.exe does   box
for state in plain sigchld-ignored signals-blocked both; do
    case_line "$state"   "exit 1"         yes
    case_line "$state"   'kill -TERM $$'  yes
    case_line "$state"   "exit 0"         no
done
wait_for_standins 10 || fail "the stand-ins did not end"
echo "setlaunch with inherited signals: ok"
