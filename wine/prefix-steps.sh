# shellcheck shell=sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The steps on the Wine prefix $prefix that the readying (readying.sh) and
# the set-up before a program (setup-without-display.sh) share: the build
# puts this text before each of them (wine/CMakeLists.txt), which sets
# prefix first.
# shellcheck disable=SC2154

# take_lock SECONDS: takes the lock on the file "$prefix.lock" on file
# descriptor 9, where that file can be made, waiting at most SECONDS;
# without it the caller goes on as it would alone. The lock's file is
# removed by its holder (release_lock), and one who waited on a removed
# file takes the lock anew. Where /proc does not tell which file is
# locked, the lock is taken as held. Wine's programs never hold it.
take_lock() {
    lock=$prefix.lock
    locked=
    tries=0
    while [ $tries -lt 10 ] && command exec 9>>"$lock"; do
        tries=$((tries + 1))
        flock -w "$1" 9 || break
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

release_lock() {
    if [ -n "$locked" ]; then
        rm -f "$lock"
        locked=
    fi
    exec 9>&-
}

# set_up_beside LOADER SERVER: sets up the Wine prefix, where nothing is at
# its place, in a folder of its own beside it, and moves it in whole: a
# Wine program started meanwhile never finds it half made. The set-up runs
# without a display: Wine's own windows cannot show. Its server is waited
# for, so that the folder is saved before the move, whether or not the
# set-up ended well: one ended by the watch still saves its registry as it
# ends, which must not come after the removal. A start that makes the Wine
# prefix meanwhile makes it alone: the set-up beside it is ended. (Only that
# watch runs in the background, where the shell ignores SIGINT and SIGQUIT;
# Wine's programs run with every signal at its default.) The folder beside
# it is "PREFIX.unfinished-XXXXXX", as workfolder.h says: its lock (on its
# file "lock", held on descriptor 8 by this shell and the set-up's Wine)
# tells a later start that it is still at work; once they are gone,
# whatever ended them, the next start removes the folder.
set_up_beside() {
    if [ -e "$prefix" ] || [ -L "$prefix" ]; then
        return 0
    fi
    setup=$(mktemp -d "$prefix.unfinished-XXXXXX") || return 1
    if { command exec 8>"$setup/lock" && flock -n 8; } 2>/dev/null; then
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
    fi
    rm -rf "$setup"
    exec 8>&-
    [ -e "$prefix" ]
}

# update_without_display LOADER SERVER: Wine brings the prefix up to date
# for the installed Wine without a display; its server is then ended, since
# the desktop it started has no display, and waited for, so that a program
# started after the lock is released never joins it.
update_without_display() {
    (exec 9>&-
     unset DISPLAY WAYLAND_DISPLAY
     "$1" wineboot --update
     "$2" -k
     "$2" -w)
}

