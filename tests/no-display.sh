#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# PROGRAM started with no display at all: one line on stderr that says it needs
# a graphical display, nothing on stdout, a non-zero exit code, and no abort.
set -uo pipefail
program=$1
out=$(mktemp); err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$program" >"$out" 2>"$err"
rc=$?
[ "$rc" -ne 0 ] || { echo "FAIL: exit code 0 without a display"; exit 1; }
[ "$rc" -lt 128 ] || { echo "FAIL: killed by signal $((rc - 128))"; cat "$err"; exit 1; }
[ ! -s "$out" ] || { echo "FAIL: wrote to stdout"; exit 1; }
[ "$(wc -l <"$err")" -eq 1 ] || { echo "FAIL: expected one line:"; cat "$err"; exit 1; }
grep -q 'no graphical display' "$err" || { echo "FAIL: unclear message:"; cat "$err"; exit 1; }
echo "no display: ok ($(cat "$err"))"
