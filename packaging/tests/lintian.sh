#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian on the package, with every tag down to pedantic and experimental
# shown: the package is clean when lintian reports nothing at all (no error,
# no warning, and no info or pedantic tag either).
#
#   lintian.sh PACKAGE.deb
set -uo pipefail
deb=$1
output=$(mktemp)
trap 'rm -f "$output"' EXIT
lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$deb" >"$output" 2>&1
status=$?
# lintian warns that it runs as root, as CI does; that is not about the package.
report=$(grep -v '^running with root privileges is not recommended!$' "$output")
[ -z "$report" ] || { echo "FAIL: lintian reports:"; echo "$report"; exit 1; }
[ "$status" -eq 0 ] || { echo "FAIL: lintian exit code $status"; exit 1; }
echo "lintian --pedantic: no tags ($(basename "$deb"))"
