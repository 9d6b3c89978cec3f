// SPDX-License-Identifier: GPL-3.0-or-later
#include "handoff.h"

#include <vcl/application.h>
#include <vcl/winexec.h>


void ExerciseHandOff::startExercise()
{
    vcl::WinExec("drill.exe", vcl::SW_HIDE);
}

void ExerciseHandOff::endLauncher()
{
    // The cast gives null for a plain Qt application object or none at all; Qt's own exit then
    // serves.
    if (auto *application = qobject_cast<vcl::TApplication *>(QCoreApplication::instance()))
        application->Terminate(0);
    else
        QCoreApplication::exit(0);
}
