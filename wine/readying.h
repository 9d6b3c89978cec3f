// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "loader.h"

#include <QByteArray>

namespace wine {

// How long Wine's server, started ahead, stays after its last Windows
// program has ended: long enough for a learner to read the launcher's list
// or the test's results and pick, short enough that a launcher closed
// without a pick leaves nothing running for long. Debian's Wine ends its
// server at once (0 s), and the next start pays for it again.
inline constexpr int wineLingerSeconds = 30;

// Starts making Wine ready, in the background, to start the Windows program
// at programPath as WinExec would (the same loader from Wine's installation
// folder or PATH, the same environment and working folder, hence the same
// Wine prefix: userPrefix; where Wine refuses it, an empty or relative
// WINEPREFIX or a link to nothing, nothing is done):
//  - where the prefix does not exist yet, it is set up beside it, without
//    a display, so that Wine's "being updated" window never shows, and
//    moved into place once Wine is done with it; a start that made the
//    prefix meanwhile keeps its own, and the one set up beside it is
//    removed; two readyings at once (two programs open) set it up, or
//    update it, once;
//  - Wine's server is started to stay wineLingerSeconds after its last
//    program (an already running one is left as it is), and a program that
//    ends at once ("cmd /c exit 0") has Wine start its own services, so that
//    the program itself then only loads.
// The readying runs quietly in a session of its own and is collected when
// it ends; nothing here waits for it. Returns whether it was started: not
// for a 32-bit program on a Wine without its 32-bit part, nor without a
// Wine loader and server, nor where the prefix is missing and cannot be
// made (no room for it: readyFromTemplate).
bool readyFor(const QByteArray &programPath, const QByteArray &installation = debianInstallation);

} // namespace wine
