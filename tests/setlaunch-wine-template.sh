#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A brand-new learner with the real Wine: the test makes the PC's ready Wine
# folder (packaging/make-wine-template, as the package does), then a new
# account with no Wine folder, as whom the real setlaunch is opened and a set
# picked at once. A Windows drill.exe with a window
# (tests/windows-window-drill.c) lies on PATH. Then:
#   - no window but the launcher's and drill's ever maps (none of Wine's);
#   - drill reads its set ("1.txt" holds "1", CR, LF, and so does its log);
#   - the learner's Wine folder ~/.wine was made from the template: at most
#     25 MB, the learner's own name in C:\users and the registry, nothing of
#     the template's account (its name, its home, its server's folder),
#     every file the learner's;
#   - a drill.exe that crashes at start starts no debugger of Wine's, and the
#     launcher tells it in its box;
#   - after Wine was upgraded (the folder made for an older Wine), the next
#     pick, at once or after reading the list while the readying brings the
#     folder up to date, shows drill's window, with no window of Wine's;
#     the folder is up to date and what the learner saved in it stays;
#   - nothing is left beside it, and once the launcher has ended and Wine's
#     linger (30 s) is over, no process of the learner's runs, D-Bus's
#     included.
#
#   tests/setlaunch-wine-template.sh SETLAUNCH MAKE-WINE-TEMPLATE [bus|no-bus] [64-bit|32-bit]
#
# bus: the learner's session has a session bus (one the test starts as the
# learner); no-bus: it has none. 64-bit (the default): the drills are 64-bit
# Windows programs. 32-bit: they are 32-bit ones, a school's usual drill.exe,
# built with i686-w64-mingw32-gcc, and the template holds Wine's 32-bit part
# (made on a PC that has it); the same steps, but the link of the older
# Wine's is one of the 32-bit part's (in C:\windows\syswow64), and one step
# more, Wine's 32-bit part installed after the learner had started:
#   - the learner's Wine folder is made afresh from an older template, one
#     made before that part came (a copy of the template with an empty
#     syswow64), by a pick of a 64-bit drill.exe; the learner saves in it;
#   - with the full template in use again, a pick of the 32-bit drill.exe
#     shows drill's window and no box; the learner's syswow64 holds the
#     32-bit part's files, and what the learner saved stays.
# With 32-bit drills the test is not run (77) where Wine's 32-bit part or the
# 32-bit compiler is missing (lacks_32_bit_part). Needs DISPLAY (run it through
# tests/with-x.sh), and root to make the account: without root it is not
# run (77).
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"

setlaunch=$(realpath "$1")
make_template=$(realpath "$2")
bus=${3:-no-bus}
bits=${4:-64-bit}
case $bits in
64-bit) compiler=x86_64-w64-mingw32-gcc ;;
32-bit)
    compiler=i686-w64-mingw32-gcc
    if missing=$(lacks_32_bit_part); then
        echo "not run: a 32-bit drill.exe needs $missing"
        exit 77
    fi
    ;;
*) fail "no such kind of drill.exe: $bits" ;;
esac
learners_work_folder "$setlaunch"
learner=ppl$(tr -dc a-z0-9 </dev/urandom | head -c 8)
account_made=
bus_pid=
watcher=
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
    [ -n "$account_made" ] && remove_account "$learner"
    rm -rf "$work"
}
trap cleanup EXIT

# The PC's template, made as the package makes it.
"$make_template" "$work/template" || fail "make-wine-template failed"
[ -f "$work/template/system.reg" ] || fail "make-wine-template made no template"

# A new account, its home in the test's folder, with no Wine folder.
useradd --home-dir "$work/home" --create-home --shell /bin/sh --user-group "$learner" \
    || fail "could not make the account $learner"
account_made=yes
home=$work/home
mkdir "$work/bin" "$work/class" "$work/runtime"
# build_drill SOURCE [COMPILER]: the Windows program from tests/SOURCE, built
# with COMPILER (by default the one for this run's kind of drill.exe), as
# drill.exe on the learner's PATH.
build_drill() {
    "${2:-$compiler}" -O2 -s -mwindows -o "$work/bin/drill.exe" "$here/$1" || fail "could not build $1 for Windows"
    chmod 644 "$work/bin/drill.exe"
}
build_drill windows-window-drill.c
chown "$learner:" "$work/class" "$work/runtime"
chmod 700 "$work/runtime"

# The PC's template the learner's programs use.
template=$work/template
as_learner() {
    runuser -u "$learner" -- env -i PATH="$work/bin:/usr/local/bin:/usr/bin:/bin" HOME="$home" USER="$learner" \
        LOGNAME="$learner" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 \
        PUNCTUATION_WINE_TEMPLATE="$template" ${bus_address:+DBUS_SESSION_BUS_ADDRESS="$bus_address"} "$@"
}
# A Wine command the test runs as the learner follows the programs' rule for
# the session bus: where the session has none, an address that starts none
# either, so that D-Bus starts no bus of its own that outlives Wine.
wine_as_learner() {
    local bus_address=${bus_address:-disabled:}
    as_learner "$@"
}
bus_address=
if [ "$bus" = bus ]; then
    as_learner dbus-daemon --session --nofork --address="unix:path=$work/runtime/bus" --print-pid=3 3>"$work/bus.pid" &
    bus_pid=$!
    for _ in $(seq 100); do
        [ -S "$work/runtime/bus" ] && break
        sleep 0.1
    done
    [ -S "$work/runtime/bus" ] || fail "the learner's session bus did not start"
    bus_address="unix:path=$work/runtime/bus"
fi

# Every window the window manager takes on from here on (its client list,
# as it changes), by its class, into windows.log.
watch_windows() {
    local line id
    xprop -root -spy _NET_CLIENT_LIST 2>/dev/null | while IFS= read -r line; do
        while read -r id; do
            grep -q "^$id " "$work/windows.log" 2>/dev/null && continue
            echo "$id $(xprop -id "$id" WM_CLASS 2>/dev/null | sed 's/.* = //') $(xdotool getwindowname "$id" 2>/dev/null)" \
                >>"$work/windows.log"
        done < <(grep -o '0x[0-9a-f]*' <<<"${line#*#}")
    done
}
watch_windows >/dev/null 2>&1 &
watcher=$!

# pick_at_once: the launcher opened as the learner in the class's folder,
# and "№1" picked at once (Down); sets pid.
pick_at_once() {
    local id
    (cd "$work/class" && as_learner "$setlaunch") &
    pid=$!
    id=$(wait_for_window "Беларуская мова") || fail "the launcher window did not appear"
    activate "$id" || fail "the launcher window did not get the keyboard"
    xdotool key --clearmodifiers Down
}
# expect_drill_shown WHAT SECONDS: after the pick, drill's window shows
# within SECONDS (and no box of the launcher's), the launcher then ends with
# 0, and drill reads its set.
expect_drill_shown() {
    local what=$1 seconds=$2 box
    if ! wait_for_window drill "$seconds" >/dev/null; then
        box=$(xdotool search --onlyvisible --name '^Карэкцыйныя наборы$' 2>/dev/null)
        fail "$what: drill's window did not appear within $seconds s${box:+; the launcher showed its box}"
    fi
    wait_for_exit "$pid" 30 || fail "$what: the launcher did not end after drill's window showed"
    pid=
    [ "$EXIT_CODE" = 0 ] || fail "$what: the launcher ended with exit code $EXIT_CODE"
    for _ in $(seq 100); do
        [ -s "$work/class/drill.log" ] && break
        sleep 0.1
    done
    [ "$(od -An -tx1 "$work/class/drill.log" 2>/dev/null | tr -d ' \n')" = 310d0a ] || fail "$what: drill did not read its set"
}
pick_at_once
expect_drill_shown "the first pick" 60
handed=$(od -An -tx1 "$work/class/1.txt" | tr -d ' \n')
[ "$handed" = 310d0a ] || fail "1.txt holds $handed, not 1 CR LF"

# The learner's Wine folder.
prefix=$home/.wine
[ -f "$prefix/system.reg" ] || fail "no Wine folder at $prefix"
size=$(du -s --block-size=1M "$prefix" | cut -f1)
[ "$size" -le 25 ] || fail "the learner's Wine folder takes $size MB, more than 25 MB"
[ -d "$prefix/drive_c/users/$learner" ] || fail "no C:\\users\\$learner in the learner's Wine folder"
grep -q "C:\\\\\\\\users\\\\\\\\$learner\\\\\\\\" "$prefix/user.reg" || fail "the registry does not name C:\\users\\$learner"
template_user=$(cat "$work/template/template-user")
found=$(grep -rl -- "$template_user" "$prefix"/*.reg; find "$prefix" -name "*$template_user*")
[ -z "$found" ] || fail "the template's account is named in: $found"
found=$(find "$prefix" -type l -lname "$work/template*" -o -type l -lname "$(cat "$work/template/template-home")*")
[ -z "$found" ] || fail "links into the template or its home: $found"
found=$(find "$prefix" ! -user "$learner")
[ -z "$found" ] || fail "not the learner's: $(head -n 3 <<<"$found")"
if [ -f "$prefix/wineserver" ]; then
    [ "$(stat -c %U "$prefix/wineserver")" = "$learner" ] || fail "the folder names another account's server"
fi
found=$(find "$home" -maxdepth 1 -name '.wine.*')
[ -z "$found" ] || fail "left beside the Wine folder: $found"

# A drill.exe that crashes at start: Wine's debugger does not start, and the
# launcher's window comes back with its box.
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^drill$' >/dev/null 2>&1 || break
    sleep 0.1
done
build_drill windows-crash-drill.c
pick_at_once
box=$(wait_for_window "Карэкцыйныя наборы" 60) || fail "no box when drill.exe crashed at start"
pgrep -u "$learner" -f -i winedbg >/dev/null && fail "Wine's debugger started"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
id=$(wait_for_window "Беларуская мова" 10) || fail "the launcher window did not come back with the box"
xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
wait_for_exit "$pid" 10 || fail "the launcher did not end when closed after the box"
pid=

# nothing_left: once Wine's linger (30 s) is over, no process of the
# learner's runs but the session bus the test started.
bus_daemon=$(cat "$work/bus.pid" 2>/dev/null)
nothing_left() {
    local left
    for _ in $(seq 900); do
        left=$(pgrep -u "$learner" | grep -vx "${bus_daemon:-none}")
        [ -z "$left" ] && return 0
        sleep 0.1
    done
    ps -o pid=,args= -p "$(paste -sd, <<<"$left")"
    return 1
}

# save_in_wine_folder WHAT: with Wine ended, what the learner's programs
# save in the Wine folder: a value in the learner's registry and a file of
# their own. expect_saved_kept WHAT: both are still there.
documents=$prefix/drive_c/users/$learner/Documents
save_in_wine_folder() {
    local what=$1 left
    left=$(wine_as_learner /usr/lib/wine/wineserver -k 2>&1; nothing_left) || fail "$what: Wine did not end: $left"
    wine_as_learner /usr/lib/wine/wine64 reg add 'HKCU\Software\Punctuation' /v Saved /d kept /f >/dev/null 2>&1 \
        || fail "$what: could not save a value in the learner's registry"
    wine_as_learner /usr/lib/wine/wineserver -w
    as_learner sh -c "mkdir -p '$documents' && echo kept >'$documents/saved.txt'" || fail "$what: could not save a file"
}
expect_saved_kept() {
    grep -q '"Saved"="kept"' "$prefix/user.reg" || fail "$1: the value the learner saved is lost"
    [ "$(cat "$documents/saved.txt" 2>/dev/null)" = kept ] || fail "$1: the file the learner saved is lost"
}

# Wine upgraded since the learner's last start, as the next morning after
# an upgrade: the Wine folder made for the older Wine (its stamp older, a
# link to one of the older Wine's files: with 32-bit drills, a file of Wine's
# 32-bit part), with what the learner's programs saved in it. The learner
# picks at once, or after reading the list while the readying brings the
# folder up to date without a display: picked once the readying has written
# the folder's new stamp, the moment its server without a display still
# runs.
save_in_wine_folder "before the upgrade"
case $bits in
64-bit) moved=$prefix/drive_c/windows/system32/notepad.exe ;;
32-bit) moved=$prefix/drive_c/windows/syswow64/notepad.exe ;;
esac
[ -L "$moved" ] || fail "no link $moved in the learner's Wine folder"
wine_file=$(readlink "$moved")
build_drill windows-window-drill.c
installed_stamp=$(stat -c %Y /usr/share/wine/wine.inf)
for when in "at once" "after reading"; do
    left=$(wine_as_learner /usr/lib/wine/wineserver -k 2>&1; nothing_left) || fail "$when: Wine did not end: $left"
    echo 1600000000 >"$prefix/.update-timestamp"
    ln -sfn /usr/lib/wine/older-wine/notepad.exe "$moved"
    rm -f "$work/class/drill.log"
    if [ "$when" = "at once" ]; then
        pick_at_once
    else
        (cd "$work/class" && as_learner "$setlaunch") &
        pid=$!
        id=$(wait_for_window "Беларуская мова") || fail "$when: the launcher window did not appear"
        for _ in $(seq 1200); do
            [ "$(tr -d '\r\n' <"$prefix/.update-timestamp" 2>/dev/null)" = "$installed_stamp" ] && break
            sleep 0.1
        done
        activate "$id" || fail "$when: the launcher window did not get the keyboard"
        xdotool key --clearmodifiers Down
    fi
    expect_drill_shown "after the upgrade, picked $when" 120
    [ "$(readlink "$moved")" = "$wine_file" ] \
        || fail "after the upgrade, picked $when, $moved links to $(readlink "$moved"), not $wine_file"
    [ "$(tr -d '\r\n' <"$prefix/.update-timestamp")" = "$installed_stamp" ] \
        || fail "picked $when, the Wine folder was not brought up to date: its stamp is $(cat "$prefix/.update-timestamp")"
    expect_saved_kept "after the upgrade, picked $when"
    found=$(find "$prefix" ! -user "$learner")
    [ -z "$found" ] || fail "after the upgrade, picked $when, not the learner's: $(head -n 3 <<<"$found")"
    # Drill ends a second after its window showed; then Wine lingers 30 s.
    left=$(nothing_left) || fail "after the upgrade, picked $when, left running after the linger: $left"
done

# Wine's 32-bit part installed after the learner had started: the learner's
# Wine folder made afresh from the template as it was before that part came
# (a copy with C:\windows\syswow64 empty, as 64-bit Wine alone makes it), by
# a pick of a 64-bit drill.exe; the learner saves in it. Then the template
# made with the 32-bit part is the one in use, and the learner picks the
# 32-bit drill.exe.
if [ "$bits" = 32-bit ]; then
    what="with Wine's 32-bit part added later"
    left=$(wine_as_learner /usr/lib/wine/wineserver -k 2>&1; nothing_left) || fail "$what: Wine did not end: $left"
    rm -rf "$prefix"
    cp -a "$work/template" "$work/older-template" || fail "could not copy the template"
    find "$work/older-template/drive_c/windows/syswow64" -mindepth 1 -delete
    template=$work/older-template
    build_drill windows-window-drill.c x86_64-w64-mingw32-gcc
    rm -f "$work/class/drill.log"
    pick_at_once
    expect_drill_shown "$what, the 64-bit drill in the older folder" 60
    [ -f "$prefix/system.reg" ] || fail "$what: no Wine folder at $prefix made from the older template"
    found=$(find "$prefix/drive_c/windows/syswow64" -mindepth 1)
    [ -z "$found" ] || fail "$what: the folder made from the older template has 32-bit files: $(head -n 3 <<<"$found")"
    save_in_wine_folder "$what"
    template=$work/template
    build_drill windows-window-drill.c
    rm -f "$work/class/drill.log"
    pick_at_once
    expect_drill_shown "$what, the 32-bit drill" 120
    wow=drive_c/windows/syswow64
    found=$(cd "$work/template/$wow" && find . -maxdepth 1 -type l | while IFS= read -r link; do
        [ -e "$prefix/$wow/$link" ] || echo "$link"
    done)
    [ -z "$found" ] || fail "$what: the learner's syswow64 lacks the 32-bit part's $(head -n 3 <<<"$found")"
    [ -e "$prefix/$wow/kernel32.dll" ] || fail "$what: no kernel32.dll in the learner's syswow64"
    expect_saved_kept "$what"
    found=$(find "$prefix" ! -user "$learner")
    [ -z "$found" ] || fail "$what: not the learner's: $(head -n 3 <<<"$found")"
    left=$(nothing_left) || fail "$what: left running after the linger: $left"
fi

kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
watcher=
# The watch saw the two windows that were mapped.
{ grep -q ' "setlaunch", ' "$work/windows.log" && grep -q ' "drill.exe", ' "$work/windows.log"; } \
    || fail "the watch of the windows did not see the launcher's and drill's: $(sort -u "$work/windows.log")"
others=$(awk '$2 != "\"setlaunch\"," && $2 != "\"drill.exe\","' "$work/windows.log" | sort -u)
[ -z "$others" ] || fail "other windows mapped: $others"
echo "a new learner's first pick through Wine ($bits, $bus): ok, Wine folder $size MB"
