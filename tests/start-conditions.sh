#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# PROGRAM started under conditions where it cannot open its window: each
# ends within seconds with one line on stderr naming the cause and its exit
# code, leaves no process behind, and opens no window. Started without a
# session bus, it opens its window and, once closed, leaves nothing running
# (no session bus of D-Bus's own starting).
#
#   tests/start-conditions.sh PROGRAM
#
# Needs DISPLAY (run it through tests/with-x.sh), and dbus-launch, through
# which D-Bus would start a session bus of its own.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

program=$1
name=$(basename "$program")
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run through tests/with-x.sh"
work=$(mktemp -d)
dead_display=
cleanup() {
    [ -n "$dead_display" ] && rm -f "/tmp/.X11-unix/X$dead_display"
    rm -rf "$work"
}
trap cleanup EXIT
failed=0

# Every process started for a case carries a mark in its environment, which
# whatever it starts in turn inherits.
left_behind() { # MARK: the command lines of the processes that carry it
    local environ
    for environ in /proc/[0-9]*/environ; do
        { tr '\0' '\n' <"$environ" | grep -qxF "START_CONDITION=$1" \
            && tr '\0' ' ' <"${environ%/environ}/cmdline" && echo; } 2>/dev/null
    done
}

# A socket where an X server's would be, with no server behind it.
for number in $(seq 90 99); do
    if [ ! -e "/tmp/.X11-unix/X$number" ]; then
        "${PYTHON3:-python3}" -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
            "/tmp/.X11-unix/X$number" && dead_display=$number
        break
    fi
done
[ -n "$dead_display" ] || fail "no free display number for a socket without a server"

# case NAME EXIT_CODE TEXT SETUP...: runs the program under SETUP (a command
# that ends by running "$@"), and expects EXIT_CODE and one line on stderr
# that starts with "PROGRAM: " and holds TEXT.
case_line() {
    local label=$1 code=$2 text=$3 mark="$1.$RANDOM"
    shift 3
    START_CONDITION=$mark "$@" "$program" >"$work/out" 2>"$work/err" </dev/null &
    local pid=$! problem=
    if ! wait_for_exit "$pid" 10; then
        problem="still running after 10 s"
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    else
        [ "$EXIT_CODE" = "$code" ] || problem="exit code $EXIT_CODE, not $code"
        [ "$(wc -l <"$work/err")" -eq 1 ] || problem+=" stderr is not one line"
        grep -qF -- "$name: " "$work/err" && grep -qF -- "$text" "$work/err" || problem+=" stderr lacks '$text'"
    fi
    local left
    left=$(left_behind "$mark")
    [ -z "$left" ] || problem+=" left running: $left"
    if [ -n "$problem" ]; then
        echo "FAIL: $label: $problem"
        sed 's/^/  err: /' "$work/err"
        failed=1
    else
        echo "ok: $label: $(cat "$work/err")"
    fi
}
argument() { # ARGUMENT COMMAND...: the command with that argument last
    local value=$1
    shift
    "$@" "$value"
}
limited() { # ULIMIT-OPTION VALUE COMMAND...: the command under that limit
    local option=$1 value=$2
    shift 2
    bash -c 'ulimit "$1" "$2" && shift 2 && exec "$@"' limited "$option" "$value" "$@"
}

# No session bus: the window opens, the program starts nothing while it is
# open (D-Bus would start a session bus, which outlives it) and leaves
# nothing once closed. First, before anything else could have started a
# session bus for this display, which D-Bus would use from then on.
mark="no-session-bus.$RANDOM"
env -u DBUS_SESSION_BUS_ADDRESS START_CONDITION=$mark "$program" 2>"$work/err" </dev/null &
pid=$!
# A search can fail while other windows come and go; it is asked again until
# the window is there, the program has ended, or 20 s have passed.
id=
for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$id" ]; then
    echo "FAIL: no session bus: no window; stderr: $(cat "$work/err")"
    failed=1
else
    others=$(left_behind "$mark" | grep -vxF "$program ")
    [ -z "$others" ] || { echo "FAIL: no session bus: started: $others"; failed=1; }
    xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
    if ! wait_for_exit "$pid" 10; then
        echo "FAIL: no session bus: the program did not end after its window was closed"
        kill "$pid"
        failed=1
    elif [ "$EXIT_CODE" != 0 ]; then
        echo "FAIL: no session bus: exit code $EXIT_CODE"
        failed=1
    elif left=$(left_behind "$mark") && [ -n "$left" ]; then
        echo "FAIL: no session bus: left running: $left"
        failed=1
    else
        echo "ok: no session bus: nothing started, nothing left running"
    fi
fi

descriptors="дазволена занадта мала файлавых дэскрыптараў (ulimit -n)"
unreachable="няма графічнага дысплея: X-дысплей"
#         case                          exit  line                                     set-up
case_line "8 descriptors"                  1  "$descriptors"                           limited -n 8
case_line "6 descriptors"                  1  "$descriptors"                           limited -n 6
case_line "100 MB of address space"        1  "дазволена занадта мала памяці (ulimit -v)" limited -v 100000
case_line "a socket without a server"      1  "$unreachable «:$dead_display» не адказвае" env DISPLAY=":$dead_display"
case_line "a host that does not exist"     1  "$unreachable «nohost.invalid:0» не адказвае" env DISPLAY=nohost.invalid:0
case_line "a screen that does not exist"   1  "у X-дысплея «$DISPLAY.9» няма экрана 9"  env DISPLAY="$DISPLAY.9"
case_line "Wayland asked for, X running"   1  "платформа «wayland», названая ў QT_QPA_PLATFORM, тут не працуе" \
                                                                                       env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland
case_line "a platform Qt does not have"    1  "платформы «nosuch», названай у QT_QPA_PLATFORM, у Qt няма" \
                                                                                       env QT_QPA_PLATFORM=nosuch
case_line "-- as the argument"             2  "невядомы параметр «--»"                 argument --

exit $failed
