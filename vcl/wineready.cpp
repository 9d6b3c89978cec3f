// SPDX-License-Identifier: GPL-3.0-or-later
#include "wineready.h"

#include "childspawn.h"
#include "startwatch.h"

#include <unistd.h>

namespace vcl {

namespace {

// The readying itself, run by /bin/sh with the loader as $1, Wine's server
// as $2 and the linger in seconds as $3. A Wine folder is set up in a
// folder of its own beside where it belongs and moved in whole: a Wine
// program started meanwhile never finds it half made. Its set-up runs
// without a display: in a session without one, Wine's own windows cannot
// show. Its server is waited for, so that the folder is saved before the
// move. A start that makes the Wine folder meanwhile (a pick before the
// set-up is done) makes it alone: the set-up beside it is ended. (Only
// that watch runs in the background, where the shell ignores SIGINT and
// SIGQUIT; Wine's programs run with every signal at its default.)
constexpr char readyingScript[] = R"(prefix=${WINEPREFIX:-$HOME/.wine}
if [ ! -e "$prefix" ] && setup=$(mktemp -d "$prefix.setup-XXXXXX"); then
    if (unset DISPLAY WAYLAND_DISPLAY
        export WINEPREFIX="$setup/wine"
        (while [ ! -e "$prefix" ]; do sleep 0.2; done; "$2" -k) &
        watcher=$!
        "$1" wineboot --init && [ ! -e "$prefix" ] && "$2" -w
        status=$?
        kill $watcher
        [ $status = 0 ] && [ ! -e "$prefix" ]); then
        mv -T "$setup/wine" "$prefix"
    fi
    rm -rf "$setup"
fi
"$2" -p"$3"
exec "$1" cmd /c exit 0
)";

QByteArray pathIn(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Wine's server beside its loaders (Debian's wrapper, which ends the server
// at once unless told otherwise), or "wineserver" from PATH.
QByteArray wineServer(const QByteArray &wineFolder, const QByteArray &searchPath)
{
    const QByteArray beside = pathIn(wineFolder, "wineserver");
    if (::access(beside.constData(), X_OK) == 0)
        return beside;
    const FoundProgram onPath = findProgram("wineserver", QByteArray(), searchPath);
    return onPath.kind == ProgramKind::Native ? onPath.path : QByteArray();
}

} // namespace

bool readyWine(const QByteArray &programPath, const QByteArray &wineFolder)
{
    const bool x86 = is32BitWindowsProgram(programPath);
    if (x86 && wineLacks32BitPart(wineFolder))
        return false;
    const QByteArray searchPath = qgetenv("PATH");
    WineLoader loader = wineLoader(x86, wineFolder, searchPath);
    const QByteArray server = wineServer(wineFolder, searchPath);
    if (loader.path.isEmpty() || server.isEmpty())
        return false;
    SpawnOptions options;
    options.quiet = true;
    options.variableDefaults = std::move(loader.variableDefaults);
    pid_t pid = 0;
    if (spawnDetached({"/bin/sh", "-c", readyingScript, "sh", loader.path, server,
                       QByteArray::number(wineLingerSeconds)},
                      &pid, std::move(options))
        != 0)
        return false;
    collectWhenEnded(pid);
    return true;
}

} // namespace vcl
