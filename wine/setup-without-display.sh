#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Run by /bin/sh -c before a Windows program where Wine would first set up
# or update its prefix (winexec.cpp), with
#   $1 Wine's loader, $2 Wine's server, then the program's command line.
# Wine does the set-up without a display, so that its "being updated" window
# cannot show, and its server then ends, as the desktop it started has no
# display either; the program starts on a new one. What Wine says meanwhile
# is no part of the program's start.
(unset DISPLAY WAYLAND_DISPLAY; "$1" wineboot --update) >/dev/null 2>&1
"$2" -k >/dev/null 2>&1
shift 2
exec "$@"
