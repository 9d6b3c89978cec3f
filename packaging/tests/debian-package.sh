#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, unpacks it into a throwaway root, checks that it
# holds every program with its menu entry, metainfo and icons, and starts the
# unpacked punctest on the offscreen platform to see that it opens the font
# fonts-wine installs.
#
#   debian-package.sh CPACK_CONFIG VERSION APP_ID_PREFIX "ICON SIZES" PROGRAM...
set -uo pipefail
. "$(dirname "$0")/../../tests/lib.sh"

config=$1 version=$2 prefix=$3 sizes=$4
shift 4
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

cpack --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-wine libqt6widgets6 libc6; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# A Windows exercise program is started through Wine.
[ "$(dpkg-deb -f "$deb" Suggests)" = wine ] || fail "the package does not suggest wine"

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
for program in "$@"; do
    id=$prefix.$program
    [ -x "$root/usr/bin/$program" ] || fail "no /usr/bin/$program"
    entry=$root/usr/share/applications/$id.desktop
    [ -f "$entry" ] || fail "no menu entry $id.desktop"
    grep -qx "Exec=$program" "$entry" || fail "$id.desktop does not start $program"
    grep -qx "Icon=$id" "$entry" || fail "$id.desktop does not name the icon $id"
    [ -f "$root/usr/share/metainfo/$id.metainfo.xml" ] || fail "no metainfo for $id"
    for size in $sizes; do
        icon=$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png
        file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "no ${size}x$size icon at $icon"
    done
done

# The font is not in the package: the program must open it where fonts-wine,
# which the package depends on, puts it on the installed system.
font=$(dpkg -L fonts-wine | grep '/ms_sans_serif\.ttf$') || fail "fonts-wine has no ms_sans_serif.ttf"
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen "$root/usr/bin/punctest" >"$work/punctest.log" 2>&1 &
pid=$!
# Once its window is laid out, the running program has the font file mapped.
for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || { cat "$work/punctest.log"; pid=; fail "the unpacked punctest ended at start"; }
    grep -qF " $font" "/proc/$pid/maps" 2>/dev/null && break
    sleep 0.1
done
grep -qF " $font" "/proc/$pid/maps" || { cat "$work/punctest.log"; fail "the unpacked punctest did not open $font"; }
echo "debian package: ok ($(basename "$deb"); Depends: $depends)"
