#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's picture of punctest after checking, under a virtual
# display: ./scripts/screenshot.sh [BUILD_DIR]  ->  docs/punctest-checked.png
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
"$root/tests/with-x.sh" "$root/tests/punctest-window.sh" \
    "$build/punctuation-test/punctest" "$root/docs/punctest-checked.png"
echo "wrote docs/punctest-checked.png"
