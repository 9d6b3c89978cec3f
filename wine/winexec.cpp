// SPDX-License-Identifier: GPL-3.0-or-later
#include "winexec.h"

#include "prefix.h"
#include "scripts.h"
#include "template.h"

#include <process/keptoutput.h>
#include <process/programfile.h>
#include <process/spawn.h>

#include <QList>

#include <cerrno>

#include <utility>

namespace wine {

namespace {

// Whether the error of making a Wine prefix says that its folder has no
// room for it, or may not be written: then Wine cannot make one either.
bool isNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EACCES || error == EPERM;
}

} // namespace

StartResult WinExec(const char *cmdLine, unsigned /*cmdShow*/, const QByteArray &installation)
{
    QList<QByteArray> words = QByteArray(cmdLine).split(' ');
    words.removeAll(QByteArray());
    if (words.isEmpty())
        return {StartResult::NotFound};
    const QByteArray searchPath = qgetenv("PATH");
    const process::FoundProgram program = process::findProgram(words.takeFirst(), process::programFolder(), searchPath);

    QList<QByteArray> args;
    process::SpawnOptions options;
    QByteArray programPath = program.path;
    bool x86 = false;
    switch (program.kind) {
    case process::ProgramKind::None:
        return {StartResult::NotFound};
    case process::ProgramKind::Windows: {
        x86 = process::is32BitWindowsProgram(program.path);
        Loader loader = loaderFor(x86, installation, searchPath);
        if (loader.path.isEmpty())
            return {StartResult::NeedsWine};
        if (x86 && lacks32BitPart(installation))
            return {StartResult::NeedsWine32};
        if (x86 && systemRefuses32BitLoader(installation))
            return {StartResult::No32BitSupport};
        // The learner's Wine prefix is made from the PC's template where it
        // is missing; Wine sets up or updates one only without a display.
        const QByteArray prefix = userPrefix();
        int error = 0;
        if (readyFromTemplate(templateFolder(), prefix, &error) == TemplateUse::Failed && isNoRoom(error))
            return {StartResult::NoRoomForWine, error};
        const QByteArray wineServer = server(installation, searchPath);
        // So does a readying that holds its lock (a file beside the
        // prefix): the start waits for it, and never joins the server
        // without a display that its set-up or update runs.
        if (!wineServer.isEmpty() && !prefix.isEmpty()
            && (prefixNeedsUpdate(prefix, debianWineInf) || readyingRuns(prefix))) {
            args << "/bin/sh" << "-c" << setUpWithoutDisplayScript << "sh" << loader.path << wineServer << prefix
                 << wineInfStamp(debianWineInf);
        }
        args << loader.path;
        options.variableDefaults = std::move(loader.variableDefaults);
        options.noBusOfItsOwn = true;
        // Wine looks for a program's own files beside the path it is given:
        // behind a link, beside the real file.
        programPath = process::realPath(program.path);
        break;
    }
    case process::ProgramKind::Native:
        break;
    }
    args << programPath << words;
    // Wine's diagnostics of the start are kept to tell why it failed; a
    // Linux program writes where this one does.
    const bool throughWine = program.kind == process::ProgramKind::Windows;
    std::shared_ptr<process::KeptOutput> wineOutput;
    if (throughWine) {
        wineOutput = std::make_shared<process::KeptOutput>();
        if (wineOutput->isValid())
            options.errorOutput = wineOutput->descriptor();
        else
            wineOutput.reset();
    }
    pid_t pid = 0;
    const char *failedCall = nullptr;
    const int error = process::spawnDetached(std::move(args), &pid, std::move(options), &failedCall);
    if (error != 0)
        return {StartResult::Refused, error, failedCall};
    StartResult started{StartResult::Started};
    started.pid = pid;
    started.throughWine = throughWine;
    started.windows32Bit = x86;
    started.wineOutput = std::move(wineOutput);
    return started;
}

} // namespace wine
