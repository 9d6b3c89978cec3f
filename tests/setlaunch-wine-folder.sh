#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A learner's Wine folder is made whole or not at all, with the real Wine and
# the PC's ready Wine folder (packaging/make-wine-template, as the package
# makes it), for new accounts as whom the real setlaunch is opened and "№1"
# picked. A Windows drill.exe with a window (tests/windows-window-drill.c)
# lies on PATH.
#   - A home folder (a small tmpfs) without room for the Wine folder: the
#     pick gets the launcher's box, and nothing of a Wine folder is left;
#     once room is made, the next pick opens drill.
#   - The launcher ended by SIGTERM (as a logout does) and by SIGKILL while
#     it copies the ready folder into the learner's Wine folder: nothing of
#     a Wine folder is at its place, and a work folder such an end leaves
#     (its maker gone) is removed by the next start, whose pick opens drill
#     with the folder whole.
#   - A ready folder whose kernel32.dll link points nowhere is not used,
#     nor one that is missing or that the learner may not read: the
#     learner's Wine makes its folder itself, whole, and drill opens.
#   - A Wine folder copied from another account and given to the learner
#     with chown -R, as the technician's guide says: drill opens.
#
#   tests/setlaunch-wine-folder.sh SETLAUNCH MAKE-WINE-TEMPLATE
#
# Needs DISPLAY (run it through tests/with-x.sh), and root to make the
# accounts and mount the small home: without either it is not run (77).
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"

setlaunch=$(realpath "$1")
make_template=$(realpath "$2")
learners_work_folder "$setlaunch"
mkdir -m 755 "$work/bin"
learners=()
mounted=
pid=
cleanup() {
    local learner
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    for learner in "${learners[@]}"; do
        remove_account "$learner"
    done
    [ -n "$mounted" ] && umount "$mounted"
    rm -rf "$work"
}
trap cleanup EXIT

# new_learner HOME: a new account with that home, named in learner.
new_learner() {
    learner=ppl$(tr -dc a-z0-9 </dev/urandom | head -c 8)
    useradd --home-dir "$1" --no-create-home --shell /bin/sh --user-group "$learner" \
        || fail "could not make the account $learner"
    learners+=("$learner")
    mkdir -p "$1" "$work/class-$learner" "$work/runtime-$learner"
    chown "$learner:" "$1" "$work/class-$learner" "$work/runtime-$learner"
    chmod 700 "$work/runtime-$learner"
}

# as_learner NAME HOME TEMPLATE COMMAND...: the command as that learner, in
# the learner's class folder, with that ready Wine folder.
as_learner() {
    local name=$1 home=$2 template=$3
    shift 3
    (cd "$work/class-$name" && runuser -u "$name" -- env -i PATH="$work/bin:/usr/local/bin:/usr/bin:/bin" \
        HOME="$home" USER="$name" LOGNAME="$name" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/runtime-$name" \
        LANG=C.UTF-8 PUNCTUATION_WINE_TEMPLATE="$template" "$@")
}

# open_launcher NAME HOME TEMPLATE: the launcher opened as the learner; sets
# pid and id.
open_launcher() {
    as_learner "$@" "$setlaunch" &
    pid=$!
    id=$(wait_for_window "Беларуская мова") || fail "the launcher window did not appear"
}

# pick_opens_drill NAME HOME TEMPLATE WHAT: "№1" picked at once; drill's
# window shows within two minutes (a Wine folder set up by Wine itself
# takes that long on a busy PC) and the launcher ends.
pick_opens_drill() {
    local what=$4
    open_launcher "$1" "$2" "$3"
    activate "$id" || fail "$what: the launcher window did not get the keyboard"
    xdotool key --clearmodifiers Down
    wait_for_window drill 120 >/dev/null || fail "$what: drill's window did not appear within two minutes"
    wait_for_exit "$pid" 30 || fail "$what: the launcher did not end after drill's window showed"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "$what: the launcher ended with exit code $EXIT_CODE"
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^drill$' >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "$what: drill's window did not go"
}

# whole_or_nothing HOME WHAT: the Wine folder is whole (its registry there,
# its kernel32.dll resolving), or there is none.
whole_or_nothing() {
    local prefix=$1/.wine
    if { [ -e "$prefix" ] || [ -L "$prefix" ]; } \
        && { [ ! -f "$prefix/system.reg" ] || [ ! -e "$prefix/drive_c/windows/system32/kernel32.dll" ]; }; then
        fail "$2: a half-made Wine folder: $(find "$prefix" -maxdepth 1 | head -n 5 | xargs)"
    fi
}

"$make_template" "$work/template" || fail "make-wine-template failed"
template=$work/template
x86_64-w64-mingw32-gcc -O2 -s -mwindows -o "$work/bin/drill.exe" "$here/windows-window-drill.c" \
    || fail "could not build the Windows program"
chmod 644 "$work/bin/drill.exe"

# A home without room: a tmpfs of 1.5 MB, less than the Wine folder needs.
home=$work/small-home
mkdir "$home"
if ! mount -t tmpfs -o size=1500k,mode=755 tmpfs-punctuation-test "$home" 2>/dev/null; then
    echo "not run: no small file system can be mounted for the home folder here"
    exit 77
fi
mounted=$home
new_learner "$home"
small=$learner
open_launcher "$small" "$home" "$template"
activate "$id" || fail "no room: the launcher window did not get the keyboard"
xdotool key --clearmodifiers Down
box=$(wait_for_window "Карэкцыйныя наборы" 60) || fail "no room: no box"
left=$(find "$home" -mindepth 1 -maxdepth 1 -name '.wine*')
[ -z "$left" ] || fail "no room: left in the home folder: $left"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
id=$(wait_for_window "Беларуская мова" 10) || fail "no room: the launcher window did not come back after the box"
xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
wait_for_exit "$pid" 10 || fail "no room: the launcher did not end when closed"
pid=
mount -o remount,size=64m "$home" || fail "could not make room in the home folder"
pick_opens_drill "$small" "$home" "$template" "room made"
whole_or_nothing "$home" "room made"
[ -f "$home/.wine/system.reg" ] || fail "room made: no Wine folder"

# Ended during the copy of the ready folder: by SIGTERM, then SIGKILL. The
# copy is made to take a while by a ready folder with many more files (a
# home folder on a disk writes each to it), and the launcher is ended once
# the copy has begun, its work folder beside the Wine folder in the making.
cp -a "$template" "$work/bulky" || fail "could not copy the ready folder"
mkdir "$work/bulky/drive_c/bulk"
for n in $(seq 3000); do
    printf '%01024d' "$n" >"$work/bulky/drive_c/bulk/$n.txt"
done
new_learner "$work/home-ended"
ended=$learner
home=$work/home-ended
for signal in TERM KILL; do
    as_learner "$ended" "$home" "$work/bulky" /usr/lib/wine/wineserver -k 2>/dev/null
    rm -rf "$home/.wine"
    open_launcher "$ended" "$home" "$work/bulky"
    copying=
    for _ in $(seq 3000); do
        copying=$(compgen -G "$home/.wine.unfinished-*/wine/drive_c/bulk/*") && break
        sleep 0.01
    done
    [ -n "$copying" ] || fail "SIG$signal: the launcher did not begin to copy the ready folder"
    pkill "-$signal" -u "$ended" -x setlaunch
    wait_for_exit "$pid" 10 || fail "SIG$signal: the launcher did not end"
    pid=
    [ ! -e "$home/.wine" ] || fail "SIG$signal: the copy was over before the launcher was ended"
    whole_or_nothing "$home" "SIG$signal"
    pick_opens_drill "$ended" "$home" "$work/bulky" "after SIG$signal"
    whole_or_nothing "$home" "after SIG$signal"
    [ -f "$home/.wine/drive_c/bulk/3000.txt" ] || fail "after SIG$signal: the Wine folder is not the ready folder's"
    left=$(compgen -G "$home/.wine.*")
    [ -z "$left" ] || fail "after SIG$signal: left beside the Wine folder: $left"
done
as_learner "$ended" "$home" "$work/bulky" /usr/lib/wine/wineserver -k 2>/dev/null

# A ready folder that cannot serve: broken (its kernel32.dll link points
# nowhere), missing, or one the learner may not read (only root's): the
# learner's Wine makes its folder itself, whole, and drill opens.
cp -a "$template" "$work/broken" || fail "could not copy the ready folder"
ln -sfn /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/no-kernel32.dll \
    "$work/broken/drive_c/windows/system32/kernel32.dll"
{ cp -a "$template" "$work/closed" && chmod 700 "$work/closed"; } || fail "could not make a closed ready folder"
for ready in broken missing closed; do
    new_learner "$work/home-$ready"
    pick_opens_drill "$learner" "$work/home-$ready" "$work/$ready" "$ready ready folder"
    whole_or_nothing "$work/home-$ready" "$ready ready folder"
    [ -f "$work/home-$ready/.wine/system.reg" ] || fail "$ready ready folder: no Wine folder"
    left=$(compgen -G "$work/home-$ready/.wine.*")
    [ -z "$left" ] || fail "$ready ready folder: left beside the Wine folder: $left"
done

# A Wine folder copied from another account, given to the learner as the
# guide says.
new_learner "$work/home-copied"
copied=$learner
cp -a "$home/.wine" "$work/home-copied/.wine" || fail "could not copy the Wine folder"
chown -R "$copied:" "$work/home-copied/.wine"
pick_opens_drill "$copied" "$work/home-copied" "$template" "a Wine folder copied from another account"

echo "a learner's Wine folder, whole or not at all: ok"
