# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Helpers for the real-window tests: find windows, read their geometry, fail
# with a clear message. Sourced by the test scripts.

# xdotool as the build found it (XDOTOOL), or from PATH.
xdotool() {
    command "${XDOTOOL:-xdotool}" "$@"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# wait_for_window NAME [SECONDS]: prints the id of the first mapped window
# with exactly that title.
wait_for_window() {
    local name=$1 seconds=${2:-20} id
    for _ in $(seq $((seconds * 10))); do
        id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# wait_for_popup ID CLASS [SECONDS]: prints the id of a mapped window of the
# program CLASS (its class name) other than its window ID: its open list.
wait_for_popup() {
    local id=$1 class=$2 seconds=${3:-5} popup
    for _ in $(seq $((seconds * 10))); do
        popup=$(xdotool search --onlyvisible --classname "$class" 2>/dev/null | grep -vx "$id" | head -n 1)
        if [ -n "$popup" ]; then
            echo "$popup"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# wait_for_frame ID [SECONDS]: waits until the window manager has framed the
# window (its frame extents are set), after which the window stays put.
wait_for_frame() {
    local seconds=${2:-10}
    for _ in $(seq $((seconds * 10))); do
        [ "$(frame_extents "$1" | wc -w)" = 4 ] && return 0
        sleep 0.1
    done
    return 1
}

# screenshot CROP FILE [SECONDS]: saves that part of the screen (import's
# WIDTHxHEIGHT+X+Y) once it has stopped changing: two pictures in a row
# alike, so that a window still drawing is not caught half-way.
screenshot() {
    local crop=$1 file=$2 seconds=${3:-5} previous='' current
    for _ in $(seq $((seconds * 10))); do
        current=$(import -window root -crop "$crop" rgb:- | md5sum)
        if [ "$current" = "$previous" ]; then
            import -window root -crop "$crop" "$file"
            return
        fi
        previous=$current
        sleep 0.1
    done
    return 1
}

# client_geometry ID: prints "X Y WIDTH HEIGHT" of the window's client area
# on the screen.
client_geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { print x, y, w, h }'
}

# frame_extents ID: prints "LEFT RIGHT TOP BOTTOM", the widths of the frame
# the window manager draws around the window.
frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ','
}

# screen_size: prints "WIDTH HEIGHT" of the screen.
screen_size() {
    xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }'
}

# expect_frame_centred ID WIDTH HEIGHT: the window, WIDTH x HEIGHT and
# framed, has its whole frame centred on the screen (not on the part that a
# panel leaves free). Under openbox, which answers the request for the
# frame's size before the window is mapped, the program places the frame
# itself: to the half pixel. A window manager that is not told the frame
# places it by the client area's centre, and where that centre falls between
# two pixels each rounds its own way: within a pixel. Centres are in half
# pixels.
expect_frame_centred() {
    local id=$1 width=$2 height=$3 off x y left right top bottom cx2 cy2 screen_width screen_height
    case ${WITH_X_WM:-openbox} in
    openbox) off=1 ;;
    *) off=2 ;;
    esac
    read -r screen_width screen_height < <(screen_size)
    read -r x y _ _ < <(client_geometry "$id")
    read -r left right top bottom < <(frame_extents "$id")
    cx2=$((2 * (x - left) + left + width + right))
    cy2=$((2 * (y - top) + top + height + bottom))
    # shellcheck disable=SC2015 # fails where any of the four does not hold
    [ $((cx2 - screen_width)) -ge -$off ] && [ $((cx2 - screen_width)) -le $off ] \
        && [ $((cy2 - screen_height)) -ge -$off ] && [ $((cy2 - screen_height)) -le $off ] \
        || fail "window not centred: frame centre at $((cx2 / 2)),$((cy2 / 2)), client at $x,$y"
}

# expect_icon_name ID TEXT: the window's icon name, which taskbars show, is
# TEXT in both the ICCCM and the EWMH property.
expect_icon_name() {
    local property value
    for property in WM_ICON_NAME _NET_WM_ICON_NAME; do
        value=$(xprop -id "$1" "$property")
        [ "$value" = "$property(UTF8_STRING) = \"$2\"" ] || fail "the window's icon name is not \"$2\": $value"
    done
}

# wait_for_size ID EXPECTED [SECONDS]: waits until client_geometry's size
# part ("WIDTH HEIGHT") is EXPECTED.
wait_for_size() {
    local id=$1 expected=$2 seconds=${3:-10} size
    for _ in $(seq $((seconds * 10))); do
        size=$(client_geometry "$id" | cut -d' ' -f3-)
        [ "$size" = "$expected" ] && return 0
        sleep 0.1
    done
    echo "$size"
    return 1
}

# activate ID [SECONDS]: activates the window and waits until it has the
# keyboard focus, so that keys typed next reach it.
activate() {
    local id=$1 seconds=${2:-10}
    xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
    for _ in $(seq $((seconds * 10))); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && return 0
        sleep 0.1
    done
    return 1
}

# click_at ID X Y: a left click at client coordinates of the window.
click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# running_child PID: whether PID is a child of this shell that still runs.
# Read from /proc, not asked with a signal: the shell collects its children
# as they end, and a pid it has collected may belong to another process.
running_child() {
    local stat state parent
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    # After the command's name in brackets: the state, then the parent.
    read -r state parent _ <<<"${stat##*) }"
    [ "$state" != Z ] && { [ "$parent" = "$$" ] || [ "$parent" = "$BASHPID" ]; }
}

# start_xvfb PID_VARIABLE DISPLAY_FILE LOG ARGS...: starts Xvfb with ARGS on
# the first free display number, in the background, with its process id in
# the variable named, and waits (10 s at most) until it has written that
# number into DISPLAY_FILE; returns 1 when it did not.
start_xvfb() {
    local pid_variable=$1 file=$2 log=$3
    shift 3
    "${XVFB:-Xvfb}" -displayfd 3 -nolisten tcp "$@" 3>"$file" >"$log" 2>&1 &
    printf -v "$pid_variable" %s "$!"
    wait_for_output "${!pid_variable}" "$file"
}

# wait_for_output PID FILE: waits (10 s at most) while the child process PID
# runs until FILE is not empty; returns 1 when it stays empty.
wait_for_output() {
    for _ in $(seq 200); do
        [ -s "$2" ] && return 0
        running_child "$1" || break
        sleep 0.05
    done
    [ -s "$2" ]
}

# end_children PID...: ends each child process of this shell that still
# runs (an empty PID is passed over), in turn: asked to end, then killed if
# it has not within 10 seconds.
end_children() {
    local pid
    for pid in "$@"; do
        if [ -z "$pid" ] || ! running_child "$pid"; then
            continue
        fi
        kill "$pid" 2>/dev/null
        for _ in $(seq 100); do
            running_child "$pid" || break
            sleep 0.1
        done
        running_child "$pid" && kill -KILL "$pid" 2>/dev/null
    done
}

# wait_for_exit PID [SECONDS]: waits for a child process of this shell and
# sets EXIT_CODE to its exit code; returns 1 when it does not end in time.
# Call it directly, not in $( ): only this shell can collect its child.
wait_for_exit() {
    local pid=$1 seconds=${2:-10}
    for _ in $(seq $((seconds * 10))); do
        if ! running_child "$pid"; then
            wait "$pid"
            # shellcheck disable=SC2034 # the caller's to read
            EXIT_CODE=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# install_drill_standin FOLDER: puts a stand-in exercise program "drill.exe"
# into FOLDER/bin and on PATH; each start leaves FOLDER/records/start.PID
# with the folder it started in and the bytes of "1.txt" it found there (hex),
# read after the seconds that FOLDER/delay holds, if there is one.
install_drill_standin() {
    mkdir -p "$1/bin" "$1/records"
    cat >"$1/bin/drill.exe" <<'STANDIN'
#!/bin/sh
# Stand-in exercise program: where it started, and what 1.txt held.
[ -f "$DRILL_HOME/delay" ] && sleep "$(cat "$DRILL_HOME/delay")"
record="$DRILL_RECORDS/start.$$"
{ pwd; od -An -tx1 1.txt | tr -d ' \n'; echo; } >"$record.part"
mv "$record.part" "$record"
STANDIN
    chmod +x "$1/bin/drill.exe"
    export PATH="$1/bin:$PATH" DRILL_RECORDS="$1/records" DRILL_HOME="$1"
}

# wait_for_standins [SECONDS]: waits until no stand-in exercise program from
# the folder install_drill_standin set up (wherever the test moved it in
# there) runs any more. Once the launcher has ended, every start it made is
# running or done (its start waits for the program's exec), so after this
# drill_starts counts every start there will be.
wait_for_standins() {
    local seconds=${1:-10}
    for _ in $(seq $((seconds * 10))); do
        LC_ALL=C pgrep -u "$(id -u)" -f -- "${DRILL_HOME}/.*drill\.exe" >/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# drill_starts: the number of starts of the stand-in so far.
drill_starts() { find "$DRILL_RECORDS" -name 'start.*' ! -name '*.part' | wc -l; }

# wine_processes PREFIX [PID...]: the ids of the processes that run in the
# Wine folder PREFIX, or in one being set up beside it (PREFIX.unfinished-*), as
# their environment names it (WINEPREFIX); besides this shell and the PIDs
# given.
wine_processes() {
    local prefix=$1 environ var pid
    shift
    local others=" $$ $BASHPID $* "
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [[ $others == *" $pid "* ]] && continue
        while IFS= read -r -d '' var; do
            case $var in
            "WINEPREFIX=$prefix" | "WINEPREFIX=$prefix".unfinished-*)
                echo "$pid"
                break
                ;;
            esac
        done 2>/dev/null <"$environ"
    done
}

# wine_work_folder: sets work to a new folder with a Wine folder of its own
# (WINEPREFIX), without the offers to install Mono and Gecko that a new one
# opens, and pid to none. On exit the program in pid is ended, and with it
# every process of that Wine folder (end_wine), and the folder removed.
wine_work_folder() {
    work=$(mktemp -d)
    export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    pid=
    trap end_wine_work_folder EXIT
}
end_wine_work_folder() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    end_wine "$WINEPREFIX" || echo "some processes of the Wine folder could not be ended" >&2
    rm -rf "$work"
}

# end_wine PREFIX: ends every process of the Wine folder PREFIX and of one
# being set up beside it, and waits up to a minute for them to be gone.
end_wine() {
    local prefix=$1 setup pids
    for setup in "$prefix" "$prefix".unfinished-*/wine; do
        [ -d "$setup" ] && WINEPREFIX=$setup wineserver -k 2>/dev/null
    done
    for _ in $(seq 600); do
        pids=$(wine_processes "$prefix")
        [ -n "$pids" ] || return 0
        # shellcheck disable=SC2086
        kill -KILL $pids 2>/dev/null
        sleep 0.1
    done
    return 1
}

# lacks_32_bit_part: prints what this machine lacks to build a 32-bit
# Windows program and run it through Wine, and returns 0, where it lacks any
# of: Wine's 32-bit part (Debian's wine32:i386, whose loader
# /usr/lib/wine/wine Debian's "wine" command runs wherever it is there) and
# the 32-bit mingw-w64 compiler. Returns 1, printing nothing, where it has
# both.
lacks_32_bit_part() {
    local missing=
    [ -x /usr/lib/wine/wine ] || missing="Wine's 32-bit part (wine32:i386)"
    if ! command -v i686-w64-mingw32-gcc >/dev/null; then
        missing="${missing:+$missing and }the 32-bit mingw-w64 compiler (i686-w64-mingw32-gcc)"
    fi
    [ -n "$missing" ] || return 1
    echo "$missing"
}

# learners_work_folder SETLAUNCH: the start of a test that makes learners'
# accounts, which needs DISPLAY and root (without root the test is not
# run: 77). Makes the test's folder, open to the learners, in work, and in
# it a copy of the launcher that they can run, in setlaunch: the build's
# own folder may be closed to other users (a clone in a folder made by
# mktemp -d is).
learners_work_folder() {
    [ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run through tests/with-x.sh"
    if [ "$(id -u)" != 0 ]; then
        echo "not run: making a learner's account needs root"
        exit 77
    fi
    work=$(mktemp -d)
    chmod 755 "$work"
    mkdir -m 755 "$work/program"
    { cp "$1" "$work/program/setlaunch" && chmod 755 "$work/program/setlaunch"; } || fail "no copy of $1"
    # shellcheck disable=SC2034 # the caller's
    setlaunch=$work/program/setlaunch
}

# remove_account NAME: every process of the learner's account ended (within
# ten seconds), then the account removed.
remove_account() {
    pkill -KILL -u "$1" 2>/dev/null
    for _ in $(seq 100); do
        pgrep -u "$1" >/dev/null || break
        sleep 0.1
    done
    userdel "$1" 2>/dev/null
}
