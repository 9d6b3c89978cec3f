#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every program's manual page, in English (MAN_DIR) and Belarusian
# (MAN_DIR/be), renders with man -l without a single groff warning (-ww, as
# lintian reads pages), and names its program for whatis.
#
#   man-pages.sh MAN_DIR PROGRAM...
set -uo pipefail
dir=$1
shift
err=$(mktemp)
trap 'rm -f "$err"' EXIT
failed=0
for program in "$@"; do
    for page in "$dir/$program.1" "$dir/be/$program.1"; do
        out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l "$page" 2>"$err")
        problems=
        [ ! -s "$err" ] || problems+=" warnings: $(cat "$err")"
        grep -q "^$(tr '[:lower:]' '[:upper:]' <<<"$program")(1)" <<<"$out" || problems+=" no page header"
        grep -qF -- "--version" <<<"$out" || problems+=" no --version"
        lexgrog "$page" | grep -qF "\"$program - " || problems+=" whatis entry: $(lexgrog "$page")"
        if [ -n "$problems" ]; then
            echo "FAIL: $page:$problems"
            failed=1
        else
            echo "ok: $page"
        fi
    done
done
exit $failed
