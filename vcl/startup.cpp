// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "commandline.h"
#include "display.h"
#include "fonts.h"
#include "process.h"

#include <cstdio>

namespace vcl {
namespace {

// Ends the start with one line on standard error and exit code 1.
int refuse(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
    return 1;
}

} // namespace

std::optional<int> startUp(const AboutProgram &about, int argc, char *argv[])
{
    if (const auto exitCode = answerCommandLine(about, argc, argv))
        return exitCode;
    if (!prepareProcess())
        return refuse(about.texts.tooFewDescriptors.arg(about.name).arg(descriptorsNeeded));
    if (!addressSpaceSuffices())
        return refuse(about.texts.tooLittleMemory.arg(about.name).arg(addressSpaceNeededMiB));
    avoidSessionBusAutolaunch();
    if (const auto problem = displayProblem(about))
        return refuse(*problem);
    startLoadingFontConfiguration();
    return std::nullopt;
}

} // namespace vcl
