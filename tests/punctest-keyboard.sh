#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real punctest done with the keyboard alone: the first box has the focus
# at start, Space ticks it, Tab walks the boxes to "Праверыць!", and Enter
# checks, which widens the window to show the results.
#
#   tests/punctest-keyboard.sh PUNCTEST      (through tests/with-x.sh)
set -uo pipefail
. "$(dirname "$0")/lib.sh"

"$1" &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT

id=$(wait_for_window "Тэст па пунктуацыі") || fail "the test window did not appear"
wait_for_size "$id" "401 617" >/dev/null || fail "window not at its starting size"
activate "$id" || fail "the test window did not take the keyboard focus"
# Tab from the first box past every other box to the button.
tabs=()
for _ in $(seq "${PUNCTEST_ITEMS:?the number of items}"); do tabs+=(Tab); done
xdotool key --delay 30 space "${tabs[@]}" Return
size=$(wait_for_size "$id" "769 617") || fail "Enter on the button did not check (client area $size)"
echo "punctest keyboard: ok"
