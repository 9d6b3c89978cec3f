#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree into a throwaway root and validates the menu entry
# and AppStream metainfo of every program.
#
#   installed-files.sh BUILD_DIR APP_ID_PREFIX PROGRAM...
set -uo pipefail
. "$(dirname "$0")/../../tests/lib.sh"

build=$1 prefix=$2
shift 2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install failed"

for program in "$@"; do
    entry=$root/usr/share/applications/$prefix.$program.desktop
    metainfo=$root/usr/share/metainfo/$prefix.$program.metainfo.xml
    [ -f "$entry" ] || fail "$program: no menu entry $entry"
    [ -f "$metainfo" ] || fail "$program: no metainfo $metainfo"
    desktop-file-validate "$entry" || fail "$program: desktop-file-validate rejects its entry"
    appstreamcli validate --pedantic --no-net "$metainfo" || fail "$program: appstreamcli rejects its metainfo"
done
# The teachers' guide with its pages to print beside it, and every picture
# it shows and page it links to.
guide=$(find "$root/usr/share/doc" -path '*/be/teachers.html' | head -n 1)
[ -n "$guide" ] || fail "no teachers' guide under /usr/share/doc"
for page in answer-sheet pc-card; do
    [ -f "$(dirname "$guide")/$page.html" ] || fail "$page.html is not installed beside the teachers' guide"
done
# (Read in this shell, not in a pipeline's, so that fail ends the test.)
while IFS= read -r file; do
    [ -f "$(dirname "$guide")/$file" ] || fail "the teachers' guide shows or links to $file, which is not installed"
done < <(grep -oE '<img src="[^"]*"|href="[^"#:]+"' "$guide" | sed -E 's/^(<img src|href)="//; s/"$//')
# Registered with doc-base by the paths they are installed at.
registered=$(find "$root/usr/share/doc-base" -type f 2>/dev/null | head -n 1)
[ -n "$registered" ] || fail "the teachers' guide is not registered with doc-base"
grep -qxF "Index: ${guide#"$root"}" "$registered" || fail "doc-base's index is another file than ${guide#"$root"}"
for page in "$(dirname "$guide")"/*.html; do
    grep -qE "^(Files:)? +${page#"$root"}\$" "$registered" || fail "doc-base does not name ${page#"$root"}"
done
echo "installed files: ok"
