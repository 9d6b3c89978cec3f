#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Unpacks the Debian package into a throwaway root, checks that it holds every
# program, built hardened, with its menu entry, metainfo, icons and manual
# pages in both languages, and the licence and changelog; starts the unpacked
# punctest on the offscreen platform to see that it opens the font fonts-wine
# installs.
#
#   debian-package.sh PACKAGE.deb VERSION APP_ID_PREFIX "ICON SIZES" PROGRAM...
set -uo pipefail
. "$(dirname "$0")/../../tests/lib.sh"

deb=$1 version=$2 prefix=$3 sizes=$4
shift 4
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
[ -f "$deb" ] || fail "no package at $deb"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-wine libqt6widgets6 libc6; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# A Windows exercise program is started through Wine.
[ "$(dpkg-deb -f "$deb" Suggests)" = wine ] || fail "the package does not suggest wine"

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
# The ready Wine folder: made by the postinst at installation and whenever
# Debian's Wine changes (file triggers on its folders), removed at purge.
dpkg-deb -e "$deb" "$work/control" || fail "dpkg-deb -e failed"
[ -x "$root/usr/libexec/punctuation-practice/make-wine-template" ] \
    || fail "no /usr/libexec/punctuation-practice/make-wine-template"
for script in postinst postrm; do
    [ -x "$work/control/$script" ] || fail "no $script in the package"
    sh -n "$work/control/$script" || fail "$script is no valid shell script"
done
grep -q /usr/libexec/punctuation-practice/make-wine-template "$work/control/postinst" \
    || fail "the postinst does not make the ready Wine folder"
grep -qx 'configure | triggered)' "$work/control/postinst" || fail "the postinst does not act on its triggers"
grep -q 'make-wine-template --check' "$work/control/postinst" \
    || fail "the postinst does not say whether the ready Wine folder serves"
for folder in /usr/lib/wine /usr/share/wine; do
    grep -qx "interest-noawait $folder" "$work/control/triggers" || fail "no trigger on $folder: $(cat "$work/control/triggers")"
done
doc=$root/usr/share/doc/$(dpkg-deb -f "$deb" Package)
grep -qx 'License: GPL-3+' "$doc/copyright" || fail "the copyright file does not license the programs under GPL-3+"
[[ "$(zcat "$doc/changelog.gz" | sed -n 1p)" == *"($version)"* ]] || fail "the changelog's entry is not $version"
for program in "$@"; do
    id=$prefix.$program
    [ -x "$root/usr/bin/$program" ] || fail "no /usr/bin/$program"
    # Debian's hardening: position-independent, read-only relocations bound
    # at start, the stack protector.
    flags=$(readelf -d "$root/usr/bin/$program")
    grep -q 'Flags: NOW PIE' <<<"$flags" || fail "$program is not built with -z now and PIE: $flags"
    grep -q GNU_RELRO <<<"$(readelf -lW "$root/usr/bin/$program")" || fail "$program has no RELRO segment"
    grep -q __stack_chk_fail <<<"$(readelf --dyn-syms -W "$root/usr/bin/$program")" \
        || fail "$program lacks the stack protector"
    [ "$("$root/usr/bin/$program" --version)" = "$program $version" ] || fail "$program --version does not say $version"
    for page in man/man1 man/be/man1; do
        [ -f "$root/usr/share/$page/$program.1.gz" ] || fail "no manual page $page/$program.1.gz"
    done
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
