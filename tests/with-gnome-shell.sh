#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a fresh GNOME session on Wayland that offers X besides,
# as Debian's default desktop is: GNOME Shell (its compositor, mutter, with
# XWayland) on a virtual screen of 1366x768, with no GPU and no display. The
# session is torn down afterwards and the command's exit code passed on.
#
#   tests/with-gnome-shell.sh COMMAND [ARGS...]
#
# The shell needs a system bus, where it looks for the login manager, and a
# session bus; both are the session's own (the machine's system bus, if it
# has one, is left alone), and its settings live in memory, its files in a
# folder of its own. It starts with its overview shown, as after a login;
# the overview is left before the command runs.
#
# The command finds WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (XWayland's),
# XDG_SESSION_TYPE=wayland, a private XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS
# (the shell's bus, through which tests/gnome-shell-session.py types keys and
# takes pictures of the screen) and WAYLAND_COMPOSITOR=gnome-shell. GNOME_SHELL
# and PYTHON3 name the programs (the build finds them; default: from PATH).
# Where the shell cannot start here (or X servers cannot have their sockets'
# folder), the command is not run, the shell's messages are shown and the exit
# code is 77.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

session=$(dirname "$0")/gnome-shell-session.py
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/home"
system_bus_pid=
session_bus_pid=
shell_pid=
watch_pid=
cleanup() {
    end_children "$watch_pid" "$shell_pid" "$session_bus_pid" "$system_bus_pid"
    # What the shell started and left (XWayland, when the shell had to be
    # killed): its process group, its own.
    [ -n "$shell_pid" ] && kill -KILL -- "-$shell_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

skip() {
    echo "SKIP: $*"
    exit 77
}

if [ ! -d /tmp/.X11-unix ] && ! mkdir -m 1777 /tmp/.X11-unix 2>/dev/null; then
    skip "no /tmp/.X11-unix for XWayland's socket, and it cannot be made here"
fi

# start_bus PID_VARIABLE NAME CONFIG...: a bus of the session's, its address
# in $work/NAME.address once it listens (10 s at most).
start_bus() {
    local pid_variable=$1 name=$2
    shift 2
    dbus-daemon --nofork --print-address=3 "$@" 3>"$work/$name.address" >"$work/$name.log" 2>&1 </dev/null &
    printf -v "$pid_variable" %s "$!"
    wait_for_output "${!pid_variable}" "$work/$name.address" && return
    cat "$work/$name.log" >&2
    fail "the session's $name bus did not start"
}

# The system bus: anyone may own any name and call anything; nothing is
# started on demand. The shell asks it for the login manager, and goes on
# without one.
cat >"$work/system-bus.conf" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONFIG
start_bus system_bus_pid system --config-file="$work/system-bus.conf"
start_bus session_bus_pid session --session --address="unix:dir=$work"
export DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/system.address")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session.address")

unset WAYLAND_DISPLAY DISPLAY XAUTHORITY QT_QPA_PLATFORM
setsid env GSETTINGS_BACKEND=memory HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
    XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" XDG_STATE_HOME="$work/home/state" \
    "${GNOME_SHELL:-gnome-shell}" --headless --wayland --wayland-display=wayland-test \
    --virtual-monitor 1366x768 >"$work/shell.log" 2>&1 </dev/null &
shell_pid=$!

# GNOME Shell 43 runs some of its JavaScript in the child it forks to start
# ibus-daemon, before that child starts it (twice in a session's first
# seconds); where another of the shell's threads held a lock at the fork,
# the child waits for it for ever, and the shell for the child: the session
# stands still (seen here about one start in ten on a busy machine). A
# child of the shell that still runs the shell's program after 5 seconds is
# such a child, and is ended: the shell goes on as without ibus-daemon.
shell_program=$(realpath "$(command -v "${GNOME_SHELL:-gnome-shell}")")
(
    while running_child "$shell_pid"; do
        for child in $(pgrep -P "$shell_pid"); do
            if [ "$(readlink "/proc/$child/exe")" = "$shell_program" ] \
                && [ "$(ps -o etimes= -p "$child")" -ge 5 ] 2>/dev/null; then
                echo "with-gnome-shell.sh: the shell's child $child hung before it started its program: ended" >&2
                kill -KILL "$child" 2>/dev/null
            fi
        done
        sleep 1
    done
) &
watch_pid=$!

display=
for _ in $(seq 600); do
    display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/shell.log")
    [ -n "$display" ] && grep -q 'GNOME Shell started' "$work/shell.log" && break
    running_child "$shell_pid" || break
    sleep 0.1
done
if [ -z "$display" ] || ! grep -q 'GNOME Shell started' "$work/shell.log" || ! running_child "$shell_pid"; then
    cat "$work/shell.log"
    skip "GNOME Shell did not start here with XWayland (its messages above)"
fi
auth=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n 1)
[ -n "$auth" ] || fail "XWayland's key file is not in $XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=wayland-test DISPLAY=$display XAUTHORITY=$auth XDG_SESSION_TYPE=wayland \
    WAYLAND_COMPOSITOR=gnome-shell
for _ in $(seq 100); do
    xwininfo -root >/dev/null 2>&1 && break
    sleep 0.1
done
xwininfo -root >/dev/null 2>&1 || fail "XWayland ($DISPLAY) does not answer"
"${PYTHON3:-python3}" "$session" overview off || fail "the overview could not be left"

"$@"
