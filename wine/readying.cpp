// SPDX-License-Identifier: GPL-3.0-or-later
#include "readying.h"

#include "prefix.h"
#include "scripts.h"
#include "template.h"

#include <process/childreaper.h>
#include <process/programfile.h>
#include <process/spawn.h>


namespace wine {

bool readyFor(const QByteArray &programPath, const QByteArray &installation)
{
    const bool x86 = process::is32BitWindowsProgram(programPath);
    if (x86 && lacks32BitPart(installation))
        return false;
    const QByteArray searchPath = qgetenv("PATH");
    Loader loader = loaderFor(x86, installation, searchPath);
    const QByteArray wineServer = server(installation, searchPath);
    if (loader.path.isEmpty() || wineServer.isEmpty())
        return false;
    // The learner's Wine prefix is made from the PC's template where it is
    // missing, so that nothing is set up here; where it cannot be made
    // (no room), neither can Wine make one: nothing is readied, and the
    // start tells.
    if (readyFromTemplate(templateFolder(), userPrefix()) == TemplateUse::Failed)
        return false;
    process::SpawnOptions options;
    options.quiet = true;
    options.noBusOfItsOwn = true;
    options.variableDefaults = std::move(loader.variableDefaults);
    // The readying itself: readying.sh, whose comments say what it does.
    pid_t pid = 0;
    if (process::spawnDetached({"/bin/sh", "-c", readyingScript, "sh", loader.path, wineServer,
                                QByteArray::number(wineLingerSeconds), wineInfStamp(debianWineInf)},
                      &pid, std::move(options))
        != 0)
        return false;
    process::collectWhenEnded(pid);
    return true;
}

} // namespace wine
