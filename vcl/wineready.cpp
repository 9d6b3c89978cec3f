// SPDX-License-Identifier: GPL-3.0-or-later
#include "wineready.h"

#include "childspawn.h"
#include "startwatch.h"
#include "winereadyscript.h"
#include "winetemplate.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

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
    // The readying itself: wineready.sh, whose comments say what it does.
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
