#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# PROGRAM in a Wayland session whose compositor also offers X (XWayland)
# while Qt's Wayland plugin is not installed: it opens its window on X, with
# Qt's platform left to choose and with the platform list such sessions set.
#
#   tests/xwayland.sh PROGRAM TITLE
#
# Needs DISPLAY and a private XDG_RUNTIME_DIR (run it through tests/with-x.sh).
set -uo pipefail
. "$(dirname "$0")/lib.sh"

program=$1 title=$2
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run through tests/with-x.sh"
# Where the programs look for it: the plugin folder Qt names (QT_PLUGINS_DIR_HELPER is
# a helper that asks QLibraryInfo, as the programs do).
plugins=$("${QT_PLUGINS_DIR_HELPER:?the helper that names the Qt plugin folder}")
[ -d "$plugins/platforms" ] || { echo "FAIL: Qt's plugin folder $plugins has no platforms"; exit 1; }
if ls "$plugins"/platforms/libqwayland* >/dev/null 2>&1; then
    echo "SKIP: Qt's Wayland plugin is installed"
    exit 77
fi
# The compositor's socket; nothing answers on it, and with the plugin missing
# Qt never connects to it.
"${PYTHON3:-python3}" -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
    "$XDG_RUNTIME_DIR/wayland-private-test" || fail "cannot make the socket"
export WAYLAND_DISPLAY=wayland-private-test XDG_SESSION_TYPE=wayland

pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT
for platform in "" "wayland;xcb"; do
    QT_QPA_PLATFORM=$platform "$program" 2>"$XDG_RUNTIME_DIR/err" &
    pid=$!
    wait_for_window "$title" >/dev/null \
        || fail "QT_QPA_PLATFORM='$platform': no window; stderr: $(cat "$XDG_RUNTIME_DIR/err")"
    kill "$pid"
    wait "$pid" 2>/dev/null
    pid=
    echo "ok: QT_QPA_PLATFORM='$platform' opens the window on X"
done
