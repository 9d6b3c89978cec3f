#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# punctest started while the window manager is busy: openbox is held up
# from before punctest asks it for the frame's size until a while after, as
# at a session's start on a loaded school computer. The window still comes
# centred with its frame, to the half pixel, where it stays.
#
#   tests/punctest-busy-manager.sh PUNCTEST
#
# Needs DISPLAY and WITH_X_WM_PID, with openbox (run it through
# tests/with-x.sh).
set -uo pipefail
. "$(dirname "$0")/lib.sh"

punctest=$1
[[ -n ${DISPLAY:-} && -n ${WITH_X_WM_PID:-} ]] || fail "no DISPLAY or window manager; run through tests/with-x.sh"
title="Тэст па пунктуацыі"

# The manager has finished starting: it frames a window.
xmessage -name busy-manager-ready ready 2>/dev/null &
ready_pid=$!
ready=
for _ in $(seq 100); do
    ready=$(xdotool search --onlyvisible --classname busy-manager-ready 2>/dev/null | head -n 1)
    [ -n "$ready" ] && [ "$(frame_extents "$ready" | wc -w)" = 4 ] && break
    ready=
    sleep 0.1
done
kill $ready_pid
wait $ready_pid 2>/dev/null
[ -n "$ready" ] || fail "the window manager framed no window"

kill -STOP "$WITH_X_WM_PID" || fail "cannot hold the window manager up"
pid=
trap 'kill -CONT "$WITH_X_WM_PID" 2>/dev/null; [ -n "$pid" ] && kill $pid 2>/dev/null' EXIT
"$punctest" &
pid=$!

# Its window exists (not mapped yet): it has asked for the frame's size.
for _ in $(seq 200); do
    [ -n "$(xdotool search --name "^${title}\$" 2>/dev/null)" ] && break
    sleep 0.1
done
[ -n "$(xdotool search --name "^${title}\$" 2>/dev/null)" ] || fail "punctest made no window"
# The manager stays busy a while longer: far longer than a manager that has
# caught up takes to answer.
sleep 0.5
kill -CONT "$WITH_X_WM_PID"

id=$(wait_for_window "$title") || fail "the test window did not appear"
read -r first_x first_y _ _ < <(client_geometry "$id")
wait_for_frame "$id" || fail "the window manager did not frame the window"
read -r x0 y0 _ _ < <(client_geometry "$id")
[ "$first_x $first_y" = "$x0 $y0" ] || fail "the window jumped from $first_x,$first_y to $x0,$y0"
expect_frame_centred "$id" 401 617
echo "ok: centred under a window manager busy at the start"
