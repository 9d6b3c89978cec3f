#include "handoff.h"

#include "application.h"
#include "winexec.h"


void ExerciseHandOff::startExercise()
{
    vcl::WinExec("drill.exe", vcl::SW_HIDE);
}

void ExerciseHandOff::endLauncher()
{
    if (auto *application = qobject_cast<vcl::TApplication *>(QCoreApplication::instance()))
        application->Terminate(0);
    else
        QCoreApplication::exit(0);
}
