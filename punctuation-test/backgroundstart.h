// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <handoff/exerciseprogram.h>

class QObject;

// The test's way of starting the exercise program: nothing is hidden and
// nothing ends. The start is watched in the background while the window
// stays usable, and a start that did not take is reported in the
// application object's error box as soon as the watch has seen the program
// end. The watches belong to owner; one that is still running when owner
// goes hands the collecting of its program to the application object.
class BackgroundExerciseStart : public ExerciseStart
{
public:
    explicit BackgroundExerciseStart(QObject *owner, ExerciseProgram program = ExerciseProgram());

    // Starts "drill.exe" and returns at once. Throws EExerciseStart only for
    // a start that failed before the program ran.
    void startExercise() override;

private:
    QObject *m_owner;
    ExerciseProgram m_program;
};
