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
# A Wine prefix is set up in a folder of its own beside where it belongs and
# moved in whole: a Wine program started meanwhile never finds it half made.
# Its set-up runs without a display: in a session without one, Wine's own
# windows cannot show. Its server is waited for, so that the folder is saved
# before the move. A start that makes the Wine prefix meanwhile (a pick
# before the set-up is done) makes it alone: the set-up beside it is ended.
# (Only that watch runs in the background, where the shell ignores SIGINT
# and SIGQUIT; Wine's programs run with every signal at its default.) Its
# server is waited for whether or not the set-up ended well: one ended by
# the watch still saves its registry as it ends, which must not come after
# the removal. The folder beside it is "PREFIX.unfinished-XXXXXX", as
# workfolder.h says: its lock (on its file "lock", held on descriptor 8 by
# this shell and the set-up's Wine) tells a later start that it is still at
# work; once they are gone, whatever ended them, the next start removes
# the folder. A Wine prefix older than the installed Wine ($4) is updated
# without a display as well; its server then ends, since the desktop it
# started has no display.
#
# Two readyings at once (two programs open) set up or update one at a time,
# under a lock on a file beside the Wine prefix: the second finds the folder
# made. The lock's file is removed by its holder; one who waited on a
# removed file takes the lock anew. Wine's programs never hold the lock.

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

# Takes the lock on file descriptor 9, where its file can be made, waiting
# at most five minutes; without it the readying goes on as it would alone.
# Where /proc does not tell which file is locked, the lock is taken as held.
take_lock() {
    locked=
    tries=0
    while [ $tries -lt 10 ] && command exec 9>>"$lock"; do
        tries=$((tries + 1))
        flock -w 300 9 || break
        held=$(stat -L -c %d:%i /proc/self/fd/9) || held=
        if [ -z "$held" ] || [ "$held" = "$(stat -c %d:%i "$lock")" ]; then
            locked=yes
            return 0
        fi
        exec 9>&-
    done 2>/dev/null
    exec 9>&-
    return 1
}

if stale "$4"; then
    lock=$prefix.lock
    take_lock
    if [ ! -e "$prefix" ] && setup=$(mktemp -d "$prefix.unfinished-XXXXXX") \
        && { command exec 8>"$setup/lock" && flock -n 8; } 2>/dev/null; then
        if (exec 9>&-
            unset DISPLAY WAYLAND_DISPLAY
            export WINEPREFIX="$setup/wine"
            (exec 8>&-; while [ ! -e "$prefix" ]; do sleep 0.2; done; "$2" -k) &
            watcher=$!
            "$1" wineboot --init
            status=$?
            "$2" -w
            kill $watcher 2>/dev/null
            [ $status = 0 ] && [ ! -e "$prefix" ]); then
            mv -T "$setup/wine" "$prefix"
        fi
        rm -rf "$setup"
        exec 8>&-
    elif [ -e "$prefix" ] && stale "$4"; then
        (exec 9>&-
         unset DISPLAY WAYLAND_DISPLAY
         "$1" wineboot --update && "$2" -w)
    fi
    if [ -n "$locked" ]; then
        rm -f "$lock"
        exec 9>&-
    fi
fi
"$2" -p"$3"
exec "$1" cmd /c exit 0
