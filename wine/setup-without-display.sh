#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Run by /bin/sh -c before a Windows program where Wine would first set up
# or update its prefix, or where a readying (readying.sh) may be doing so
# (winexec.cpp), with
#   $1 Wine's loader, $2 Wine's server, $3 the Wine prefix, $4 wine.inf's
#   time as Wine writes it into the prefix (or empty), then the program's
#   command line.
# The readying's lock on the file beside the prefix is taken first, waiting
# at most 45 s, well within how long the start's watch waits for a set-up:
# a readying that sets up or updates the prefix without a display is waited
# for, and its server, which has no display, has ended when the lock comes
# free, so that the program never joins a server on which its window
# cannot show. Where the prefix is still missing, it is set up without a
# display beside its place and moved in whole, as the readying sets it up,
# so that nothing half made is left at its place whatever ends the set-up;
# where it is there but still needs it, Wine updates it without a display.
# Either way its server then ends, as the desktop it started has no display
# either; the program starts on a new one. What Wine says meanwhile is no
# part of the program's start. The program itself never holds the lock.
# The steps (take_lock, set_up_beside, update_without_display) are in
# prefix-steps.sh, which the build puts before this text.
prefix=$3

stale() {
    [ ! -f "$prefix/system.reg" ] \
        || { [ -n "$1" ] && [ "$(tr -d '\r\n' <"$prefix/.update-timestamp" 2>/dev/null)" != "$1" ]; }
}

take_lock 45
set_up_beside "$1" "$2" >/dev/null 2>&1
if [ -e "$prefix" ] && stale "$4"; then
    update_without_display "$1" "$2" >/dev/null 2>&1
fi
release_lock
shift 4
exec "$@"
