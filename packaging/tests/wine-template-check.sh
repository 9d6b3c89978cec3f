#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make-wine-template --check, as the package's installation, its triggers
# and the technician's guide run it, on a small ready Wine folder made as
# make-wine-template leaves one (links to a folder standing for the
# installed Wine's files): one that serves passes, and one that is missing,
# unreadable, made for another Wine or broken (a link to Wine's files that
# resolves to nothing, its kernel32.dll link gone) is said, with its mend.
#
#   wine-template-check.sh MAKE-WINE-TEMPLATE
# shellcheck disable=SC2016 # each row's command in single quotes is check's to run
set -uo pipefail
. "$(dirname "$0")/../../tests/lib.sh"

make_template=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# A Wine installation: its loader and wine.inf.
mkdir -p "$work/wine/x86_64-windows" "$work/data"
printf '#!/bin/sh\n' >"$work/wine/wine64"
chmod 755 "$work/wine/wine64"
echo '[Version]' >"$work/data/wine.inf"

# make_fixture FOLDER: a ready folder that serves, with Wine's libraries.
make_fixture() {
    local t=$1
    echo MZ >"$work/wine/x86_64-windows/kernel32.dll"
    echo MZ >"$work/wine/x86_64-windows/ntdll.dll"
    mkdir -p "$work/wine/fonts" "$t/drive_c/windows/Fonts"
    echo font >"$work/wine/fonts/tahoma.ttf"
    ln -s "$work/wine/fonts/tahoma.ttf" "$t/drive_c/windows/Fonts/tahoma.ttf"
    mkdir -p "$t/drive_c/windows/system32" "$t/drive_c/users/maker"
    stat -c %Y "$work/data/wine.inf" >"$t/.update-timestamp"
    echo maker >"$t/template-user"
    echo /maker-home >"$t/template-home"
    echo "$work/data/wine.inf" >"$t/wine-inf"
    echo REGEDIT4 >"$t/system.reg"
    ln -s "$work/wine/x86_64-windows/kernel32.dll" "$t/drive_c/windows/system32/kernel32.dll"
    ln -s "$work/wine/x86_64-windows/ntdll.dll" "$t/drive_c/windows/system32/ntdll.dll"
    # A link into the maker's home, gone: the learner's, not Wine's.
    ln -s /maker-home/Desktop "$t/drive_c/users/maker/Desktop"
    chmod -R a+rX "$t"
}

# check ROW EXPECTED-CODE EXPECTED-WORDS SPOIL: the check of a fresh ready
# folder spoilt by the shell command SPOIL ($t names the folder).
check() {
    local row=$1 code=$2 words=$3 spoil=$4 said status
    local t=$work/template
    rm -rf "$t"
    make_fixture "$t"
    (cd "$work" && eval "$spoil") || fail "$row: could not spoil the folder"
    said=$(WINE_LOADER=$work/wine/wine64 WINE_DATA=$work/data "$make_template" --check "$t" 2>&1)
    status=$?
    [ "$status" = "$code" ] || fail "$row: --check ended with $status, not $code: $said"
    [[ $said == *"$words"* ]] || fail "$row: --check said \"$said\", not \"$words\""
    if [ "$code" != 0 ]; then
        [[ $said == *"make-wine-template"* ]] || fail "$row: --check did not name the mend: $said"
    fi
}

check ready 0 "is ready for the installed Wine" ":"
check missing 1 "there is no ready Wine folder" 'rm -rf "$t"'
check unreadable 1 "cannot be read by every learner" 'chmod 600 "$t/system.reg"'
check outdated 1 "made for another Wine" 'echo 1600000000 >"$t/.update-timestamp"'
check "Wine's font gone" 1 "is broken" 'rm "$work/wine/fonts/tahoma.ttf"'
check "Wine's ntdll.dll gone" 1 "is broken" 'rm "$work/wine/x86_64-windows/ntdll.dll"'
check link-gone 1 "is broken" 'rm "$t/drive_c/windows/system32/kernel32.dll"'
echo "make-wine-template --check: ok"
