#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# PROGRAM started where no display can be used: one line on stderr that says
# what is missing, nothing on stdout, exit code 1, and no abort.
#
#   no-display.sh PROGRAM            no display at all
#   no-display.sh PROGRAM wayland    a session that offers only Wayland (a
#                                    private WAYLAND_DISPLAY socket, no DISPLAY)
#                                    while Qt's Wayland plugin is not installed
set -uo pipefail
program=$1 case=${2:-none}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$case" = wayland ]; then
    # Where the programs look for it: the plugin folder Qt names (QT_PLUGINS_DIR_HELPER is
    # a helper that asks QLibraryInfo, as the programs do).
    plugins=$("${QT_PLUGINS_DIR_HELPER:?the helper that names the Qt plugin folder}")
    [ -d "$plugins/platforms" ] || { echo "FAIL: Qt's plugin folder $plugins has no platforms"; exit 1; }
    if ls "$plugins"/platforms/libqwayland* >/dev/null 2>&1; then
        echo "SKIP: Qt's Wayland plugin is installed"
        exit 77
    fi
    # A listening socket where the session's compositor would have it.
    mkdir -m 700 "$work/runtime"
    "${PYTHON3:-python3}" -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
        "$work/runtime/wayland-private-test" || exit 1
    export XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=wayland-private-test XDG_SESSION_TYPE=wayland
    expected='сеанс прапануе толькі Wayland, а модуля Wayland для Qt няма; усталюйце пакет qt6-wayland'
else
    expected='няма графічнага дысплея'
fi

"$program" >"$work/out" 2>"$work/err" </dev/null
rc=$?
[ "$rc" -lt 128 ] || { echo "FAIL: killed by signal $((rc - 128))"; cat "$work/err"; exit 1; }
[ "$rc" -eq 1 ] || { echo "FAIL: exit code $rc, not 1"; cat "$work/err"; exit 1; }
[ ! -s "$work/out" ] || { echo "FAIL: wrote to stdout"; exit 1; }
[ "$(wc -l <"$work/err")" -eq 1 ] || { echo "FAIL: expected one line:"; cat "$work/err"; exit 1; }
grep -qF "$(basename "$program"): $expected" "$work/err" || { echo "FAIL: unclear message:"; cat "$work/err"; exit 1; }
echo "no display ($case): ok ($(cat "$work/err"))"
