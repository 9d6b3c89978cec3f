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
# cannot show. Where the prefix still needs it, Wine does the set-up
# without a display, so that its "being updated" window cannot show, and
# its server then ends, as the desktop it started has no display either;
# the program starts on a new one. What Wine says meanwhile is no part of
# the program's start. The program itself never holds the lock.
prefix=$3
lock=$prefix.lock

stale() {
    [ ! -f "$prefix/system.reg" ] \
        || { [ -n "$1" ] && [ "$(tr -d '\r\n' <"$prefix/.update-timestamp" 2>/dev/null)" != "$1" ]; }
}

# As readying.sh takes it: the lock's file is removed by its holder, and
# one who waited on a removed file takes the lock anew.
locked=
tries=0
while [ $tries -lt 10 ] && command exec 9>>"$lock"; do
    tries=$((tries + 1))
    flock -w 45 9 || break
    held=$(stat -L -c %d:%i /proc/self/fd/9) || held=
    if [ -z "$held" ] || [ "$held" = "$(stat -c %d:%i "$lock")" ]; then
        locked=yes
        break
    fi
    exec 9>&-
done 2>/dev/null

if stale "$4"; then
    (exec 9>&-
     unset DISPLAY WAYLAND_DISPLAY
     "$1" wineboot --update) >/dev/null 2>&1
    "$2" -k >/dev/null 2>&1 9>&-
    "$2" -w >/dev/null 2>&1 9>&-
fi
if [ -n "$locked" ]; then
    rm -f "$lock"
fi
exec 9>&-
shift 4
exec "$@"
