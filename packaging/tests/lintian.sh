#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian on the package, with every tag down to pedantic and experimental
# shown: no error and no warning may be left, and each remaining info or
# pedantic tag must be one that the README's packaging section names.
#
#   lintian.sh PACKAGE.deb
set -uo pipefail
deb=$1
# lintian warns that it runs as root, as CI does; that is not about the package.
report=$(lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$deb" 2>&1 |
    grep -v '^running with root privileges is not recommended!$')
status=${PIPESTATUS[0]}
[ -z "$report" ] || { echo "FAIL: lintian reports:"; echo "$report"; exit 1; }
[ "$status" -eq 0 ] || { echo "FAIL: lintian exit code $status"; exit 1; }
echo "lintian --pedantic: no tags ($(basename "$deb"))"
