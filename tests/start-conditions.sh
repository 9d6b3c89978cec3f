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
# which D-Bus would start a session bus of its own. A case that cannot be
# set up here (no xauth for a display that asks for keys; as root, no user
# without privileges that can run PROGRAM, for the process limit, which root
# is not held to) is named as not run, and the test ends with 77 (skipped)
# when all else passed; in CI (CI set) it fails instead.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

program=$1
name=$(basename "$program")
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run through tests/with-x.sh"
work=$(mktemp -d)
dead_display=
keyed_pid=
# shellcheck disable=SC2317 # called by the EXIT trap
cleanup() {
    [ -n "$dead_display" ] && rm -f "/tmp/.X11-unix/X$dead_display"
    if [ -n "$keyed_pid" ]; then
        kill "$keyed_pid" 2>/dev/null
        wait "$keyed_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
not_run=0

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
# that starts with "PROGRAM: " and holds TEXT. One still running after 10 s
# hangs; how long each took is printed, not judged: on a loaded machine a
# second is not enough, and bench/startup.sh is where times are measured.
case_line() {
    local label=$1 code=$2 text=$3 mark="$1.$RANDOM"
    shift 3
    local started=${EPOCHREALTIME/[.,]/}
    START_CONDITION=$mark "$@" "$program" >"$work/out" 2>"$work/err" </dev/null &
    local pid=$! problem='' ms
    if ! wait_for_exit "$pid" 10; then
        problem="still running after 10 s"
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    else
        ms=$(((${EPOCHREALTIME/[.,]/} - started) / 1000))
        [ "$EXIT_CODE" = "$code" ] || problem+=" exit code $EXIT_CODE, not $code"
        [ "$(wc -l <"$work/err")" -eq 1 ] || problem+=" stderr is not one line"
        { grep -qF -- "$name: " "$work/err" && grep -qF -- "$text" "$work/err"; } || problem+=" stderr lacks '$text'"
    fi
    local left
    left=$(left_behind "$mark")
    [ -z "$left" ] || problem+=" left running: $left"
    if [ -n "$problem" ]; then
        echo "FAIL: $label: $problem"
        sed 's/^/  err: /' "$work/err"
        failed=1
    else
        echo "ok: $label ($ms ms): $(cat "$work/err")"
    fi
}
# shellcheck disable=SC2317 # argument and limited are called by case_line, as its set-up
argument() { # ARGUMENT COMMAND...: the command with that argument last
    local value=$1
    shift
    "$@" "$value"
}
# shellcheck disable=SC2317 # see argument
limited() { # ULIMIT-OPTION VALUE [ULIMIT-OPTION VALUE...] COMMAND...: the command under those limits
    local limits=()
    while [[ ${1:-} == -? ]]; do
        limits+=("$1" "$2")
        shift 2
    done
    bash -c 'while [[ $1 == -? ]]; do ulimit "$1" "$2" || exit 125; shift 2; done; exec "$@"' limited \
        "${limits[@]}" "$@"
}
case_not_run() { # NAME WHY
    echo "NOT RUN: $1: $2"
    not_run=1
}

# An X server that asks for keys (started with -auth, as display managers
# start theirs), and the program started with XAUTHORITY naming a file that
# is not there: as when su or sudo keeps DISPLAY but not the user's keys.
# Sets keyed_display, or why it cannot.
start_keyed_display() {
    command -v xauth >/dev/null || { why="xauth not found"; return 1; }
    : >"$work/keys"
    xauth -q -f "$work/keys" add :0 MIT-MAGIC-COOKIE-1 "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" \
        || { why="xauth could not write the keys"; return 1; }
    start_xvfb keyed_pid "$work/keyed-display" "$work/keyed-xvfb.log" -auth "$work/keys" -screen 0 640x480x24 \
        || { why="Xvfb -auth did not start: $(cat "$work/keyed-xvfb.log")"; return 1; }
    keyed_display=":$(head -n 1 "$work/keyed-display")"
}

# The process limit binds users other than root (root, and a process with
# CAP_SYS_RESOURCE, may start processes past it). As root, the program runs
# as a user without privileges, a name or a group, that runs nothing else
# (the limit counts all the user's processes), on this display (which Xvfb
# opens to any local user). Sets unprivileged to the command that runs a
# command so, or why it cannot.
unprivileged=()
find_unprivileged() {
    [ "$(id -u)" -eq 0 ] || return 0
    command -v setpriv >/dev/null || { why="setpriv not found"; return 1; }
    local uid
    for uid in $(seq 64000 64999); do
        getent passwd "$uid" >/dev/null || pgrep -U "$uid" >/dev/null || break
    done
    local as_user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups --inh-caps=-all)
    unprivileged=("${as_user[@]}")
    if ! "${as_user[@]}" test -x "$program"; then
        # The build may lie in a folder closed to other users (a clone in a
        # folder made by mktemp -d): the user runs a copy, through a script
        # that leaves out the program's path appended to the set-up.
        local copy="$work/for-$uid"
        { chmod 755 "$work" && mkdir -m 755 "$copy" && cp "$program" "$copy/$name" && chmod 755 "$copy/$name" \
            && printf '#!/bin/sh\nexec "%s"\n' "$copy/$name" >"$copy/run" && chmod 755 "$copy/run"; } \
            || { why="no copy of $program for user $uid"; return 1; }
        "${as_user[@]}" test -x "$copy/$name" || { why="user $uid cannot run $program, nor a copy of it"; return 1; }
        unprivileged+=("$copy/run")
    fi
    "${as_user[@]}" xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 \
        || { why="user $uid cannot reach the display $DISPLAY"; return 1; }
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
    running_child "$pid" || break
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
# Each of Qt's threads takes a stack of the stack limit's size.
case_line "64 MB stacks, 200 MB of address space"  1  "дазволена занадта мала памяці (ulimit -v)" \
                                                                                       limited -s 65536 -v 200000
case_line "256 MB stacks, 400 MB of address space" 1  "дазволена занадта мала памяці (ulimit -v)" \
                                                                                       limited -s 262144 -v 400000
case_line "a socket without a server"      1  "$unreachable «:$dead_display» не адказвае" env DISPLAY=":$dead_display"
case_line "a host that does not exist"     1  "$unreachable «nohost.invalid:0» не адказвае" env DISPLAY=nohost.invalid:0
case_line "a screen that does not exist"   1  "у X-дысплея «$DISPLAY.9» няма экрана 9"  env DISPLAY="$DISPLAY.9"
case_line "Wayland asked for, X running"   1  "платформа «wayland», названая ў QT_QPA_PLATFORM, тут не працуе" \
                                                                                       env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland
case_line "a platform Qt does not have"    1  "платформы «nosuch», названай у QT_QPA_PLATFORM, у Qt няма" \
                                                                                       env QT_QPA_PLATFORM=nosuch
case_line "a display name ending in a dot" 1  "назва X-дысплея «$DISPLAY.» у DISPLAY няправільная" \
                                                                                       env DISPLAY="$DISPLAY."
if start_keyed_display; then
    case_line "a display that refuses, no keys" 1 "X-дысплей «$keyed_display» адмовіў у доступе (XAUTHORITY: «$work/no-keys»)" \
                                                                                       env DISPLAY="$keyed_display" XAUTHORITY="$work/no-keys"
else
    case_not_run "a display that refuses, no keys" "$why"
fi
cannot_start="названая ў QT_QPA_PLATFORM, тут не можа запусціцца"
case_line "QT_QPA_PLATFORM ;"              1  "у QT_QPA_PLATFORM («;») не названа ніводнай платформы" \
                                                                                       env "QT_QPA_PLATFORM=;"
# Without a framebuffer: a device named that is not there, where the machine
# has one.
if [ -e /dev/fb0 ]; then framebuffer=linuxfb:fb=$work/no-framebuffer; else framebuffer=linuxfb; fi
case_line "linuxfb without a framebuffer"  1  "платформа «linuxfb», $cannot_start"     env QT_QPA_PLATFORM="$framebuffer"
if compgen -G '/dev/dri/card*' >/dev/null; then
    case_not_run "eglfs" "a graphics device (/dev/dri) is there, on which eglfs could start"
else
    case_line "eglfs"                      1  "платформа «eglfs», $cannot_start"       env QT_QPA_PLATFORM=eglfs
fi
case_line "minimalegl"                     1  "платформа «minimalegl», $cannot_start"  env QT_QPA_PLATFORM=minimalegl
case_line "eglfs before xcb"               1  "платформа «eglfs», $cannot_start"       env "QT_QPA_PLATFORM=eglfs;xcb"
if find_unprivileged; then
    case_line "2 processes (ulimit -u)"    1  "дазволена занадта мала працэсаў і патокаў (ulimit -u)" \
                                                                                       limited -u 2 "${unprivileged[@]}"
else
    case_not_run "2 processes (ulimit -u)" "$why"
fi
case_line "-- as the argument"             2  "невядомы параметр «--»"                 argument --

[ "$failed" = 0 ] || exit 1
if [ "$not_run" = 1 ]; then
    case ${CI:-} in
    '' | false | 0) exit 77 ;;
    *) echo "FAIL: in CI every case must run"; exit 1 ;;
    esac
fi
exit 0
