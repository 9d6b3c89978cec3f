#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Opens each window description in Qt Designer, with the layer's widgets
# known to it, and saves it, so that a description edited by hand is written
# the way Designer writes it. Needs DISPLAY:
#
#   tests/with-x.sh tools/designer/resave.sh BUILD-DESIGNER FORM.ui...
#
# BUILD-DESIGNER is the build folder of tools/designer (see its CMakeLists.txt).
set -uo pipefail

plugins=$(cd "$1" && pwd)/plugins
shift
[ -f "$plugins/designer/libvcldesigner.so" ] || { echo "resave: no $plugins/designer/libvcldesigner.so" >&2; exit 1; }
designer=${DESIGNER:-/usr/lib/qt6/bin/designer}

# Designer's own settings stay out of it.
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT

for form in "$@"; do
    [ -f "$form" ] || { echo "resave: no $form" >&2; exit 1; }
    before=$(stat -c %y "$form")
    HOME=$settings XDG_CONFIG_HOME=$settings QT_PLUGIN_PATH=$plugins "$designer" "$form" >"$settings/designer.log" 2>&1 &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --pid "$pid" --name 'Designer' | head -n 1)
    xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+s
    for _ in $(seq 100); do
        [ "$(stat -c %y "$form")" != "$before" ] && break
        sleep 0.1
    done
    kill "$pid"
    wait "$pid" 2>/dev/null
    if [ "$(stat -c %y "$form")" = "$before" ]; then
        echo "resave: Designer did not save $form" >&2
        cat "$settings/designer.log" >&2
        exit 1
    fi
    if [ -s "$settings/designer.log" ]; then
        echo "resave: Designer said, on $form:" >&2
        cat "$settings/designer.log" >&2
    fi
    echo "saved $form"
done
