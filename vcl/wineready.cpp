// SPDX-License-Identifier: GPL-3.0-or-later
#include "wineready.h"

#include "childspawn.h"
#include "startwatch.h"
#include "winetemplate.h"

#include <sys/stat.h>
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
// SIGQUIT; Wine's programs run with every signal at its default.) Its
// server is waited for whether or not the set-up ended well: one ended by
// the watch still saves its registry as it ends, which must not come after
// the removal. A Wine folder older than the installed Wine ($4: wine.inf's
// time, as Wine writes it into the folder) is updated without a display as
// well; its server then ends, since the desktop it started has no display.
constexpr char readyingScript[] = R"script(prefix=${WINEPREFIX:-$HOME/.wine}
if [ ! -e "$prefix" ] && setup=$(mktemp -d "$prefix.setup-XXXXXX"); then
    if (unset DISPLAY WAYLAND_DISPLAY
        export WINEPREFIX="$setup/wine"
        (while [ ! -e "$prefix" ]; do sleep 0.2; done; "$2" -k) &
        watcher=$!
        "$1" wineboot --init
        status=$?
        "$2" -w
        kill $watcher
        [ $status = 0 ] && [ ! -e "$prefix" ]); then
        mv -T "$setup/wine" "$prefix"
    fi
    rm -rf "$setup"
elif [ -n "$4" ] && [ "$(tr -d '\r\n' <"$prefix/.update-timestamp" 2>/dev/null)" != "$4" ]; then
    (unset DISPLAY WAYLAND_DISPLAY; "$1" wineboot --update && "$2" -w)
fi
"$2" -p"$3"
exec "$1" cmd /c exit 0
)script";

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
    // The learner's Wine folder is made from the PC's template where it is
    // missing, so that nothing is set up here.
    readyFromTemplate(wineTemplateFolder(), userWineFolder());
    struct stat wineInf;
    const QByteArray wineInfTime
        = ::stat(debianWineInf, &wineInf) == 0 ? QByteArray::number(qint64(wineInf.st_mtime)) : QByteArray();
    SpawnOptions options;
    options.quiet = true;
    options.noBusOfItsOwn = true;
    options.variableDefaults = std::move(loader.variableDefaults);
    pid_t pid = 0;
    if (spawnDetached({"/bin/sh", "-c", readyingScript, "sh", loader.path, server,
                       QByteArray::number(wineLingerSeconds), wineInfTime},
                      &pid, std::move(options))
        != 0)
        return false;
    collectWhenEnded(pid);
    return true;
}

} // namespace vcl
