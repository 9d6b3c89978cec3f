#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a fresh virtual X display (Xvfb) with a window manager
# (openbox), the way a learner's desktop would run it, and tears both down
# afterwards. The command's exit code is passed on.
#
#   tests/with-x.sh COMMAND [ARGS...]
#
# WITH_X_SCREEN sets the screen's geometry (default 1280x1024x24).
# WITH_X_WM picks the window manager: openbox (the default); fluxbox, which
# lists _NET_REQUEST_FRAME_EXTENTS among what it supports but never answers
# it; or kwin (KDE Plasma's), on a session bus of its own. XVFB, OPENBOX,
# FLUXBOX, KWIN and DBUS_DAEMON name the programs to use (the build finds
# them; default: from PATH). The command finds the window manager's process
# id in WITH_X_WM_PID.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
# A private runtime folder, as a desktop session has.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_pid=
wm_pid=
wm_bus_pid=
cleanup() {
    local pids=() pid
    for pid in "$wm_pid" "$wm_bus_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && running_child "$pid" && pids+=("$pid")
    done
    if [ ${#pids[@]} -gt 0 ]; then
        kill "${pids[@]}" 2>/dev/null
        # One that does not end on its own (a window manager caught up in its
        # own shutdown) is not waited for past a few seconds.
        for _ in $(seq 50); do
            local running=
            for pid in "${pids[@]}"; do
                running_child "$pid" && running=yes
            done
            [ -n "$running" ] || break
            sleep 0.1
        done
        for pid in "${pids[@]}"; do
            running_child "$pid" && kill -KILL "$pid" 2>/dev/null
        done
    fi
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if ! start_xvfb xvfb_pid "$work/display" "$work/xvfb.log" -screen 0 "${WITH_X_SCREEN:-1280x1024x24}" -noreset; then
    echo "with-x: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

case ${WITH_X_WM:-openbox} in
openbox) "${OPENBOX:-openbox}" --sm-disable >"$work/wm.log" 2>&1 & ;;
# With a home of its own, where it writes its default settings; settings of
# the current version, so that it does not update them and restart.
fluxbox)
    mkdir -p "$work/wm-home/.fluxbox"
    echo "session.configVersion: 13" >"$work/wm-home/.fluxbox/init"
    HOME="$work/wm-home" "${FLUXBOX:-fluxbox}" >"$work/wm.log" 2>&1 &
    ;;
# KWin registers itself on a session bus, here one for it alone, so that the
# command keeps whatever bus it has or starts; its settings go to a home of
# its own; it draws without compositing, as on a school's older computers.
kwin)
    mkdir -p "$work/wm-home"
    "${DBUS_DAEMON:-dbus-daemon}" --session --nofork --nosyslog --address="unix:path=$work/wm-bus" \
        >"$work/wm-bus.log" 2>&1 &
    wm_bus_pid=$!
    for _ in $(seq 200); do
        [ -S "$work/wm-bus" ] && break
        sleep 0.05
    done
    HOME="$work/wm-home" XDG_CONFIG_HOME="$work/wm-home/.config" KWIN_COMPOSE=N \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$work/wm-bus" "${KWIN:-kwin_x11}" >"$work/wm.log" 2>&1 &
    ;;
*) echo "with-x: unknown window manager ${WITH_X_WM}" >&2; exit 2 ;;
esac
wm_pid=$!
# For tests that hold the window manager up, as a busy one would be.
export WITH_X_WM_PID=$wm_pid
# The window manager is ready once it has claimed the root window.
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
# KWin's close key works once KWin has handed it to the global shortcut
# service on its bus.
if [ -n "$wm_bus_pid" ]; then
    for _ in $(seq 200); do
        "${DBUS_SEND:-dbus-send}" --bus="unix:path=$work/wm-bus" --print-reply --dest=org.kde.kglobalaccel \
            /component/kwin org.kde.kglobalaccel.Component.shortcutNames 2>/dev/null \
            | grep -q '"Window Close"' && break
        sleep 0.05
    done
fi

"$@"
