// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "loader.h"

#include <QByteArray>

#include <memory>
#include <sys/types.h>

namespace process {
class KeptOutput;
}

namespace wine {

// The show command of WinExec. X11 has no way to ask an arbitrary program to
// start hidden, so the show command is accepted and not passed on.
inline constexpr unsigned SW_HIDE = 0;

// What came of starting a program.
struct StartResult
{
    enum Outcome {
        Started,
        NotFound, // no file counts as that program
        NeedsWine, // a Windows program, and no "wine" on PATH
        NeedsWine32, // a 32-bit Windows program, and Wine has only its 64-bit part
        No32BitSupport, // a 32-bit Windows program, and the kernel runs no 32-bit program
        Refused, // the system would not start it; error holds its errno
        // A Windows program, and the user's Wine prefix is missing and cannot
        // be made where it belongs: error holds the errno (ENOSPC or EDQUOT:
        // no room; EROFS, EACCES or EPERM: the folder may not be written).
        NoRoomForWine,
    };
    Outcome outcome = NotFound;
    int error = 0;
    // Refused: the call that failed ("execve", "setsid"…; spawnDetached).
    const char *failedCall = nullptr;
    // A started program: its pid, a child of this process that the caller
    // must collect (StartWatch does), and whether it runs through Wine.
    pid_t pid = 0;
    bool throughWine = false;
    bool windows32Bit = false; // a 32-bit Windows program
    // Through Wine: what Wine writes to its standard error, kept in a
    // private file (none where no such file could be made: Wine then
    // writes where this program does).
    std::shared_ptr<process::KeptOutput> wineOutput = nullptr;

    bool started() const { return outcome == Started; }
};

// Starts the program named by a command line (program name, then arguments
// separated by blanks) without waiting for it, detached from this process, in
// this process's working folder and with its environment, every signal at its
// default and none blocked. A bare name is looked for in the folder of this
// program, then in PATH (process::findProgram). A 64-bit Windows program is
// started by the 64-bit loader in Wine's installation folder where there is
// one, which works whether or not the kernel runs 32-bit programs; any other
// Windows program as "wine <its path> <arguments>", with "wine" taken from
// PATH, even where the system could start it by itself (loaderFor). A 32-bit
// one is not started where the kernel refuses Wine's 32-bit loader (tried
// before the start). Wine is given the real file's path when the program
// found is a link, so that it finds the program's own files beside it. The
// user's Wine prefix is made from the PC's template where it is missing
// (readyFromTemplate), and set up or updated without a display where Wine
// would do it first; where it is missing and there is no room for it, or
// its folder may not be written, Wine is not started, as it could not make
// one either (NoRoomForWine). Unlike the classic call it tells its failures apart; a
// start the system refuses is known when this returns. A started program is
// a child of this process that nobody waits for yet: hand its pid to a
// process::StartWatch, which tells whether the start has taken and collects
// it when it ends. The show command (cmdShow), which the classic call takes,
// is not used: the program is started as from the desktop and shows its
// window itself, which the watch looks for.
StartResult WinExec(const char *cmdLine, unsigned cmdShow, const QByteArray &installation = debianInstallation);

} // namespace wine
