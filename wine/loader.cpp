// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader.h"

#include <process/childreaper.h>
#include <process/programfile.h>
#include <process/spawn.h>

#include <cerrno>
#include <unistd.h>

namespace wine {

using process::pathIn;

// Judged by execute permission, not mere presence: a "wine" that is there but may not be run
// counts as lacking. With neither loader the answer is false.
bool lacks32BitPart(const QByteArray &installation)
{
    return ::access(pathIn(installation, "wine64").constData(), X_OK) == 0
        && ::access(pathIn(installation, "wine").constData(), X_OK) != 0;
}

bool systemRefuses32BitLoader(const QByteArray &installation)
{
    const QByteArray loader = pathIn(installation, "wine");
    // No file at all is not a refusal, so nothing is started for it.
    if (::access(loader.constData(), F_OK) != 0)
        return false;
    process::SpawnOptions quiet;
    quiet.quiet = true;
    pid_t pid = 0;
    const int error = process::spawnDetached({loader, "--version"}, &pid, quiet);
    // Only a successful start leaves a child in pid to be collected.
    if (error == 0)
        process::collectWhenEnded(pid);
    // Other failures to start, such as EACCES for a file without execute permission, count as not
    // refused.
    return error == ENOEXEC;
}

Loader loaderFor(bool x86, const QByteArray &installation, const QByteArray &searchPath)
{
    const QByteArray wine64 = pathIn(installation, "wine64");
    if (!x86 && ::access(wine64.constData(), X_OK) == 0) {
        // Wine's 64-bit loader itself, with what Debian's "wine" would set
        // for it: that one runs the 32-bit loader whenever it is installed,
        // which a kernel without 32-bit support refuses.
        return {wine64, {"WINELOADER=" + wine64, "WINEDEBUG=fixme-all"}};
    }
    const process::FoundProgram wine = process::findProgram("wine", QByteArray(), searchPath);
    // Anything but a native program gives an empty path, which readyFor() checks before it starts
    // anything.
    if (wine.kind != process::ProgramKind::Native)
        return {};
    return {wine.path, {}};
}

QByteArray server(const QByteArray &installation, const QByteArray &searchPath)
{
    const QByteArray beside = pathIn(installation, "wineserver");
    // An executable server beside the loaders wins over one on the search path, even where the
    // loader itself came from that path.
    if (::access(beside.constData(), X_OK) == 0)
        return beside;
    const process::FoundProgram onPath = process::findProgram("wineserver", QByteArray(), searchPath);
    return onPath.kind == process::ProgramKind::Native ? onPath.path : QByteArray();
}

} // namespace wine
