// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vcl {

// The show command of WinExec. X11 has no way to ask an arbitrary program to
// start hidden, so the show command is accepted and not passed on.
inline constexpr unsigned SW_HIDE = 0;

// Where a program named on a command line is found: a name with a slash is
// taken as it is; a bare name is looked for in ownFolder, then in each
// absolute folder of searchPath (colon-separated), and never in the working
// folder (empty, "." and other relative entries are skipped). Returns the
// path of the first executable plain file, or an empty string.
QString findProgram(const QString &name, const QString &ownFolder, const QString &searchPath);

// Starts the program named by a command line (program name, then arguments
// separated by blanks) without waiting for it, detached from this process, in
// this process's working folder. A bare name is looked for in the folder of
// this program, then in PATH. Returns a value above 31 when the program was
// started, 2 when it was not found and 0 when it could not be started.
unsigned WinExec(const char *cmdLine, unsigned cmdShow);

} // namespace vcl
