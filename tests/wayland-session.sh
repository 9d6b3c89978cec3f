#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# PROGRAM in a Wayland session that offers X besides (XWayland), with Qt's
# Wayland plugin installed, as a school PC has it once another package has
# pulled in qt6-wayland:
#  - with no platform set, it runs on X, where it sees other programs'
#    windows and its boxes go over its window; a platform the user sets
#    (QT_QPA_PLATFORM=wayland) is obeyed; in a session without X it runs on
#    Wayland;
#  - the launcher (TITLE "Беларуская мова") sees drill.exe's window: a
#    drill.exe that shows its window and ends with an error two seconds later
#    is a start that took, and the launcher ends while its window shows,
#    without a box;
#  - after a failed start, the launcher's error box is tied to the launcher's
#    window (WM_TRANSIENT_FOR), whole on the screen with its caption; under
#    GNOME Shell centred over the launcher, where mutter places a window tied
#    to another; weston places it as it likes (the launcher's openbox tests
#    check it centred over the launcher, where the program places it).
#
#   tests/wayland-session.sh PROGRAM TITLE [PUNCTEST]
#
# Run it through tests/with-weston.sh or tests/with-gnome-shell.sh, which name
# the compositor in WAYLAND_COMPOSITOR. QT_WAYLAND_PLUGINS names a Qt plugin
# folder with the Wayland plugin (a private one, so that other tests still
# find it missing); PUNCTEST, for the launcher, a program with an X window
# that the stand-in drill.exe shows.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

program=$(realpath "$1") title=$2 punctest=${3:+$(realpath "$3")}
[[ -n ${WAYLAND_DISPLAY:-} && -n ${DISPLAY:-} ]] \
    || fail "no Wayland session; run through tests/with-weston.sh or tests/with-gnome-shell.sh"
compositor=${WAYLAND_COMPOSITOR:-}
case $compositor in
weston) [ -n "${INPUT_DISPLAY:-}" ] || fail "no INPUT_DISPLAY for weston's keys and clicks" ;;
gnome-shell) session=("${PYTHON3:-python3}" "$(dirname "$0")/gnome-shell-session.py") ;;
*) fail "unknown compositor '$compositor'" ;;
esac
plugins=${QT_WAYLAND_PLUGINS:?a Qt plugin folder with the Wayland plugin}
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 || fail "no Wayland plugin in $plugins/platforms"
export QT_PLUGIN_PATH=$plugins
unset QT_QPA_PLATFORM

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && running_child "$pid" && kill "$pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# platform_of PID: "xcb" or "wayland", the platform plugin the process has
# loaded, once it has loaded one (10 seconds at most); empty otherwise.
platform_of() {
    local maps
    for _ in $(seq 100); do
        maps=$(cat "/proc/$1/maps" 2>/dev/null) || return 0
        case $maps in
        *platforms/libqxcb.so*) echo xcb; return 0 ;;
        *platforms/libqwayland-*) echo wayland; return 0 ;;
        esac
        sleep 0.1
    done
}

# run_on CASE EXPECTED [ENV...]: starts the program with the environment
# changes given and checks the platform it runs on, and that it keeps
# running; on X, that its window is shown there. Leaves it running in pid.
run_on() {
    local case=$1 expected=$2 platform
    shift 2
    (cd "$work" && exec env "$@" "$program") 2>"$work/err" &
    pid=$!
    platform=$(platform_of "$pid")
    [ "$platform" = "$expected" ] \
        || fail "$case: runs on '${platform:-none}', not $expected; stderr: $(cat "$work/err")"
    if [ "$expected" = xcb ]; then
        id=$(wait_for_window "$title") || fail "$case: no window on X; stderr: $(cat "$work/err")"
    fi
    running_child "$pid" || fail "$case: ended; stderr: $(cat "$work/err")"
    echo "ok: $case: runs on $expected"
}

stop() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}

run_on "no platform set" xcb
stop
run_on "QT_QPA_PLATFORM=wayland" wayland QT_QPA_PLATFORM=wayland
stop
run_on "a session without X" wayland -u DISPLAY
stop

[ -n "$punctest" ] || exit 0

# The launcher: drill.exe from PATH.
mkdir "$work/bin"
export PATH="$work/bin:$PATH"

# A pick in the launcher with the keyboard, as a learner makes it: the
# launcher has the focus, then keys go through the compositor to it.
pick_by_keyboard() {
    case $compositor in
    weston) click_launcher ;;
    gnome-shell)
        # mutter gives the focus to a window when it is shown, and back to
        # the launcher when its box closes.
        for _ in $(seq 50); do
            [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && break
            sleep 0.1
        done
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] \
            || fail "the launcher does not have the focus ($(xdotool getwindowfocus getwindowname 2>&1) has it)"
        ;;
    esac
    keys alt+Down Down Return
}

# keys KEY...: types the keys (xdotool's names) into the session, as a
# keyboard's: into weston's window, or through mutter's remote desktop
# interface.
keys() {
    case $compositor in
    weston) DISPLAY=$INPUT_DISPLAY xdotool key --delay 12 "$@" ;;
    gnome-shell) "${session[@]}" keys "$@" || fail "the keys $* could not be typed" ;;
    esac
}

# screen_picture FILE: a picture of the whole screen, as the compositor shows
# it (XWayland has only the X windows, and under mutter not even those).
screen_picture() {
    case $compositor in
    weston) DISPLAY=$INPUT_DISPLAY import -window root "$1" ;;
    gnome-shell) "${session[@]}" screenshot "$1" ;;
    esac
}

# steady_picture CROP FILE: that part of the screen (WIDTHxHEIGHT+X+Y), once
# it has stopped changing (5 s at most).
steady_picture() {
    local crop=$1 file=$2 previous='' current
    if [ "$compositor" = weston ]; then
        DISPLAY=$INPUT_DISPLAY screenshot "$crop" "$file"
        return
    fi
    for _ in $(seq 25); do
        screen_picture "$work/screen.png" || return 1
        current=$(convert "$work/screen.png" -crop "$crop" rgb:- | md5sum)
        if [ "$current" = "$previous" ]; then
            convert "$work/screen.png" -crop "$crop" +repage "$file"
            return
        fi
        previous=$current
        sleep 0.1
    done
    return 1
}

# click_launcher: under weston, a click gives the launcher the focus. weston
# places a window once XWayland has mapped it, so the pointer goes there once
# the window stays where it is. weston may miss the pointer's first move into
# its window (its pointer then stays at the top-left corner, on the panel's
# button that opens a terminal): the pointer leaves the session and comes
# back until XWayland, which learns it from weston, has it over the launcher;
# only then is the click given.
click_launcher() {
    local x y previous='' current
    for _ in $(seq 50); do
        current=$(client_geometry "$id")
        [ "$current" = "$previous" ] && break
        previous=$current
        sleep 0.1
    done
    read -r x y _ _ <<<"$current"
    for _ in $(seq 20); do
        DISPLAY=$INPUT_DISPLAY xdotool mousemove $((x + 20)) $((y + 10))
        for _ in 1 2 3 4 5; do
            [ "$(pointer_window)" = "$id" ] && break 2
            sleep 0.1
        done
        DISPLAY=$INPUT_DISPLAY xdotool mousemove 683 790
    done
    [ "$(pointer_window)" = "$id" ] \
        || fail "the pointer, moved to $x,$y, never came over the launcher ($(client_geometry "$id"))"
    DISPLAY=$INPUT_DISPLAY xdotool click 1
    for _ in $(seq 50); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && break
        sleep 0.1
    done
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] || fail "a click did not give the launcher the focus"
}

# frame_centre ID: "X Y" of the centre of the window's frame, in half pixels.
frame_centre() {
    local x y w h left right top bottom
    read -r x y w h < <(client_geometry "$1")
    read -r left right top bottom < <(frame_extents "$1")
    echo $((2 * (x - left) + left + w + right)) $((2 * (y - top) + top + h + bottom))
}

# half N: half of N, to the half pixel.
half() {
    echo "$(($1 / 2))$([ $(($1 % 2)) = 0 ] || echo .5)"
}

# pointer_window: the X window under the session's pointer, as XWayland has it.
pointer_window() {
    xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p'
}

# drill.exe shows a window (the test's, an X window that names its process)
# and ends with code 3 two seconds after it is shown: the watch must have seen
# the window by then. It notes when its window is shown and when it ends.
cat >"$work/bin/drill.exe" <<STANDIN
#!/bin/sh
touch "$work/started"
"$punctest" 2>/dev/null &
shown=
for i in \$(seq 200); do
    xdotool search --onlyvisible --pid \$! >/dev/null 2>&1 && { shown=yes; break; }
    sleep 0.1
done
[ -n "\$shown" ] && touch "$work/shown"
sleep 2
kill \$!
touch "$work/ended"
exit 3
STANDIN
chmod +x "$work/bin/drill.exe"
run_on "the launcher, no platform set" xcb
pick_by_keyboard
if ! wait_for_exit "$pid" 20; then
    [ -e "$work/started" ] || fail "the keys did not start drill.exe"
    [ -e "$work/shown" ] || fail "drill.exe's window was never shown"
    fail "the launcher did not end after drill.exe's window was shown"
fi
pid=
[ "$EXIT_CODE" = 0 ] || fail "the launcher ended with $EXIT_CODE"
[ ! -e "$work/ended" ] || fail "the launcher ended only after drill.exe had ended: it did not see its window"
for _ in $(seq 300); do
    [ -e "$work/ended" ] && break
    sleep 0.1
done
[ -e "$work/ended" ] || fail "drill.exe did not end"
[ -e "$work/shown" ] || fail "drill.exe's window was never shown"
echo "ok: drill.exe's window seen, the launcher ended while it was shown"

# A failed start: the box over the launcher, tied to it.
printf '#!/bin/sh\nexit 3\n' >"$work/bin/drill.exe"
run_on "the launcher before a failed start" xcb
for round in 1 2 3; do
    pick_by_keyboard
    box=$(wait_for_window "Карэкцыйныя наборы" 20) || fail "round $round: no error box"
    owner=$(xprop -id "$box" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
    { [[ -n $owner ]] && (( owner == id )); } \
        || fail "round $round: the box is tied to '${owner:-no window}', not the launcher's window $(printf 0x%x "$id")"
    # Both windows where they stay, once the box is drawn.
    read -r bx by bw bh < <(client_geometry "$box")
    steady_picture "${bw}x${bh}+${bx}+${by}" "$work/box.png" || fail "round $round: the box kept changing"
    read -r bx by bw bh < <(client_geometry "$box")
    read -r lx ly lw lh < <(client_geometry "$id")
    # weston places X windows itself, whatever position they ask for: a
    # window shown again where it finds room, a window tied to another at
    # first over that one (a few pixels off its centre), but the second box
    # of a run mid-screen (at 480,358, the launcher at 233,134), as if it
    # had not yet taken the launcher, just shown again, as its parent.
    # Where it goes is weston's: the box is checked to be whole on the
    # screen, its caption too.
    read -r sw sh < <(screen_size)
    { [ "$bx" -ge 0 ] && [ $((bx + bw)) -le "$sw" ] && [ $((by + bh)) -le "$sh" ]; } \
        || fail "round $round: the box ($bx,$by ${bw}x$bh) is not whole on the ${sw}x$sh screen"
    # The caption above the client, on the screen, and below GNOME Shell's
    # top bar, where mutter names the part of the screen left to windows.
    [ "$by" -ge 20 ] || fail "round $round: the box's caption is off the screen (client at $bx,$by)"
    if [ "$compositor" = gnome-shell ]; then
        read -r _ _ top _ < <(frame_extents "$box")
        read -r _ area_top _ < <(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d ',')
        { [[ -n $area_top ]] && (( by - top >= area_top )); } \
            || fail "round $round: the box's caption (from y $((by - top))) is not below the top bar (to y ${area_top:-?})"
    fi
    # mutter places a window tied to another centred over that one: the
    # frames' centres (in half pixels) within 2 pixels of each other.
    if [ "$compositor" = gnome-shell ]; then
        read -r bcx bcy < <(frame_centre "$box")
        read -r lcx lcy < <(frame_centre "$id")
        dx=$((bcx - lcx)) dy=$((bcy - lcy))
        (( ${dx#-} <= 4 && ${dy#-} <= 4 )) \
            || fail "round $round: the box (client $bx,$by ${bw}x$bh, frame centre $(half "$bcx"),$(half "$bcy")) is not centred over the launcher (client $lx,$ly ${lw}x$lh, frame centre $(half "$lcx"),$(half "$lcy"))"
        echo "ok: round $round: the box's frame centred over the launcher's, at $(half "$bcx"),$(half "$bcy") and $(half "$lcx"),$(half "$lcy")"
    fi
    [ -z "${SHOTS:-}" ] || screen_picture "$SHOTS/wayland-session-$compositor-box-$round.png"
    keys Return
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Карэкцыйныя наборы$' >/dev/null 2>&1 || break
        sleep 0.1
    done
    running_child "$pid" || fail "round $round: the launcher ended"
    echo "ok: round $round: the box is tied to the launcher, whole on the screen"
done
stop
