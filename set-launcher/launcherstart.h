// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <handoff/exerciseprogram.h>

// The launcher's way of starting the exercise program: its window goes at
// once, the start is watched with no handler running, and the launcher then
// ends, or comes back with the failure told.
class LauncherStart : public handoff::ExerciseStart
{
public:
    explicit LauncherStart(handoff::ExerciseProgram program = handoff::ExerciseProgram());

    // Starts "drill.exe" (ExerciseProgram::startWatched; its failures before
    // the program ran leave with the windows as they are). Once started, the
    // application's windows are hidden at once and the start is watched with
    // the handlers held: returns, the windows still hidden, when the start
    // has taken, or when the application is asked to quit meanwhile; when
    // the program ended at once with an error or a signal, shows the windows
    // again and throws EExerciseStart telling how it ended.
    void startExercise() override;

    // Ends the launcher with exit code 0 through the application's orderly
    // shutdown; no further input reaches a handler.
    virtual void endLauncher();

private:
    handoff::ExerciseProgram m_program;
};
