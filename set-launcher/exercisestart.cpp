// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercisestart.h"

#include <vcl/application.h>
#include <vcl/winexec.h>

#include <cstring>

using namespace Qt::StringLiterals;

void ExerciseStart::startExercise()
{
    const vcl::StartResult result = vcl::WinExec("drill.exe", vcl::SW_HIDE);
    switch (result.outcome) {
    case vcl::StartResult::Started:
        return;
    case vcl::StartResult::NotFound:
        throw EExerciseStart(u"Праграма «drill.exe» не знойдзена"_s);
    case vcl::StartResult::NeedsWine:
        throw EExerciseStart(u"Праграма «drill.exe» створана для Windows; каб яе запусціць, усталюйце Wine"_s);
    case vcl::StartResult::NeedsWine32:
        throw EExerciseStart(
            u"Праграма «drill.exe» 32-бітная; каб яе запусціць, усталюйце 32-бітную частку Wine (wine32)"_s);
    case vcl::StartResult::Refused:
        throw EExerciseStart(u"Не ўдалося запусціць праграму «drill.exe» (%1)"_s
                                 .arg(QString::fromLocal8Bit(std::strerror(result.error))));
    }
}

void ExerciseStart::endLauncher()
{
    // The launcher runs in the layer's application object.
    auto *application = qobject_cast<vcl::TApplication *>(QCoreApplication::instance());
    Q_ASSERT(application);
    application->Terminate(0);
}
