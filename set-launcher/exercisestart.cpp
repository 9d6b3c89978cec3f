// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercisestart.h"

#include <vcl/application.h>
#include <vcl/winexec.h>


void ExerciseStart::startExercise()
{
    vcl::WinExec("drill.exe", vcl::SW_HIDE);
}

void ExerciseStart::endLauncher()
{
    if (auto *application = qobject_cast<vcl::TApplication *>(QCoreApplication::instance()))
        application->Terminate(0);
    else
        QCoreApplication::exit(0);
}
