#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a fresh virtual X display (Xvfb) with a window manager
# (openbox), the way a learner's desktop would run it, and tears both down
# afterwards. The command's exit code is passed on.
#
#   tests/with-x.sh COMMAND [ARGS...]
#
# WITH_X_SCREEN sets the screen's geometry (default 1280x1024x24).
# WITH_X_WM picks the window manager: openbox (the default) or fluxbox, which
# lists _NET_REQUEST_FRAME_EXTENTS among what it supports but never answers
# it. XVFB, OPENBOX and FLUXBOX name the programs to use (the build finds
# them; default: from PATH).
set -uo pipefail

work=$(mktemp -d)
# A private runtime folder, as a desktop session has.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"${XVFB:-Xvfb}" -displayfd 3 -screen 0 "${WITH_X_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "with-x: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"

case ${WITH_X_WM:-openbox} in
openbox) "${OPENBOX:-openbox}" --sm-disable >"$work/wm.log" 2>&1 & ;;
# With a home of its own, where it writes its default settings; settings of
# the current version, so that it does not update them and restart.
fluxbox)
    mkdir -p "$work/wm-home/.fluxbox"
    echo "session.configVersion: 13" >"$work/wm-home/.fluxbox/init"
    HOME="$work/wm-home" "${FLUXBOX:-fluxbox}" >"$work/wm.log" 2>&1 &
    ;;
*) echo "with-x: unknown window manager ${WITH_X_WM}" >&2; exit 2 ;;
esac
wm_pid=$!
# The window manager is ready once it has claimed the root window.
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

"$@"
