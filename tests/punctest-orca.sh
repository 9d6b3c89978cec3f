#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# punctest as a blind learner hears it: Debian's screen reader Orca reads the
# real window in a private D-Bus session on a virtual display, and the test is
# taken with the keyboard alone (tests/punctest-orca.py does the driving).
#
#   tests/punctest-orca.sh PUNCTEST
#
# Orca runs with a home and settings folders of its own in a temporary folder
# and without a speech service (it logs what it would say and does not wait
# for one). Every process of the session carries a mark in its environment;
# when the session is over, none of them may be left.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache"
mark="PUNCTEST_ORCA_SESSION=$work"

# Orca refuses to start while another Orca of the same user runs, so test
# runs from several build trees take turns.
exec 9>"${TMPDIR:-/tmp}/punctest-orca-$(id -u).lock"
flock -w 600 9 || { echo "FAIL: another Orca test held the lock for ten minutes" >&2; exit 1; }

env "$mark" HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" SPEECHD_ADDRESS="unix_socket:$work/no-speech-dispatcher" \
    "$here/with-x.sh" dbus-run-session -- /usr/bin/python3 "$here/punctest-orca.py" "$1" "$work" 9>&-
status=$?

# The processes of the session: whatever carries the mark.
session_pids() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        grep -qsxzF "$mark" "$environ" && echo "$pid"
    done
}
left=
for _ in $(seq 100); do
    left=$(session_pids)
    [ -z "$left" ] && break
    sleep 0.1
done
if [ -n "$left" ]; then
    for pid in $left; do
        echo "FAIL: left running after the session: $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null) (pid $pid)" >&2
        kill -KILL "$pid" 2>/dev/null
    done
    exit 1
fi
exit $status
