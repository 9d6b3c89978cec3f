#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The readying of Wine (readying.cpp), built into the program as text and run
# as /bin/sh -c with
#   $1 Wine's loader, $2 Wine's server, $3 the server's linger in seconds,
#   $4 wine.inf's time as Wine writes it into the prefix (or empty).
#
# The Wine prefix is the one Wine takes: WINEPREFIX where it is set, else
# ~/.wine, without its trailing "/". Wine refuses a WINEPREFIX that is empty
# or not an absolute path, and one that is a link to nothing: for those
# nothing is readied, nor for the root folder itself.
#
# A missing Wine prefix is set up without a display beside where it belongs
# and moved in whole (set_up_beside); one older than the installed Wine
# ($4) is updated without a display, and its server ended and waited for
# before the lock is released (update_without_display): the prefix's new
# stamp is written while that server still runs, and a start that came
# meanwhile (which takes the same lock: setup-without-display.sh) must never
# join a server without a display. Two readyings at once (two programs
# open) set up or update one at a time, under the lock beside the Wine
# prefix (take_lock): the second finds the folder made. These steps are in
# prefix-steps.sh, which the build puts before this text.

if [ "${WINEPREFIX+set}" = set ]; then
    prefix=$WINEPREFIX
else
    prefix=$HOME/.wine
fi
while [ "$prefix" != / ] && [ "${prefix%/}" != "$prefix" ]; do
    prefix=${prefix%/}
done
case $prefix in
/) exit 0 ;;
/*) ;;
*) exit 0 ;;
esac
if [ -L "$prefix" ] && [ ! -e "$prefix" ]; then
    exit 0
fi

# Whether the Wine prefix is to be set up, or updated for wine.inf's time $1.
stale() {
    [ ! -e "$prefix" ] \
        || { [ -n "$1" ] && [ "$(tr -d '\r\n' <"$prefix/.update-timestamp" 2>/dev/null)" != "$1" ]; }
}

if stale "$4"; then
    take_lock 300
    if [ ! -e "$prefix" ]; then
        set_up_beside "$1" "$2"
    elif stale "$4"; then
        update_without_display "$1" "$2"
    fi
    release_lock
fi
"$2" -p"$3"
exec "$1" cmd /c exit 0
