#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a fresh Wayland session that offers X besides, as a
# school's Wayland desktop does: weston, the Wayland reference compositor,
# with its desktop shell and XWayland, on a virtual screen. weston runs in a
# window on a virtual X display of its own (Xvfb) that it fills, to have a
# keyboard and a mouse: keys and clicks sent there with xdotool reach the
# Wayland session as a learner's would. (Its headless back end has no input
# at all.) The session is torn down afterwards and the command's exit code
# passed on.
#
#   tests/with-weston.sh COMMAND [ARGS...]
#
# The command finds WAYLAND_DISPLAY, DISPLAY (XWayland's, which weston starts
# when a client first connects), XDG_SESSION_TYPE=wayland,
# WAYLAND_COMPOSITOR=weston, a private XDG_RUNTIME_DIR, and INPUT_DISPLAY, the
# display to send keys and clicks to (a point there is the same point of the
# session's screen, 1366x768; below it, from y 768 down, a strip of that
# display lies outside the session, where the pointer can leave it: weston may
# miss the pointer's first move into its window, and sees it come in again).
# XVFB and WESTON name the programs (the build finds them; default: from
# PATH). Where X servers cannot have their sockets' folder (/tmp/.X11-unix
# missing and not to be made), the command is not run and the exit code is 77.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_pid=
weston_pid=
cleanup() {
    end_children "$weston_pid" "$xvfb_pid"
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# XWayland listens where every X server does; weston does not make the folder.
if [ ! -d /tmp/.X11-unix ] && ! mkdir -m 1777 /tmp/.X11-unix 2>/dev/null; then
    echo "SKIP: no /tmp/.X11-unix for XWayland's socket, and it cannot be made here"
    exit 77
fi

start_xvfb xvfb_pid "$work/display" "$work/xvfb.log" -screen 0 1366x800x24 -noreset \
    || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
INPUT_DISPLAY=":$(head -n 1 "$work/display")"
export INPUT_DISPLAY

unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# Without the user's weston.ini; a screen of a school's laptop.
DISPLAY=$INPUT_DISPLAY "${WESTON:-weston}" --no-config --backend=x11-backend.so --xwayland --socket=wayland-test \
    --width=1366 --height=768 --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
display=
for _ in $(seq 200); do
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log")
    [ -n "$display" ] && [ -S "$XDG_RUNTIME_DIR/wayland-test" ] && break
    running_child "$weston_pid" || break
    sleep 0.05
done
if [ -z "$display" ] || [ ! -S "$XDG_RUNTIME_DIR/wayland-test" ]; then
    cat "$work/weston.log" >&2
    fail "weston did not start with XWayland"
fi
# Its window fills the virtual screen, at its top-left corner, with the focus.
for _ in $(seq 200); do
    DISPLAY=$INPUT_DISPLAY xdotool search --onlyvisible --name '^Weston Compositor' >/dev/null 2>&1 && break
    sleep 0.05
done
export WAYLAND_DISPLAY=wayland-test DISPLAY=$display XDG_SESSION_TYPE=wayland WAYLAND_COMPOSITOR=weston

"$@"
