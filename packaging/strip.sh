#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The strip command of package builds: strips programs as Debian's dh_strip
# does, also dropping the compiler's version notes, which nothing reads.
exec strip --remove-section=.comment --remove-section=.note "$@"
