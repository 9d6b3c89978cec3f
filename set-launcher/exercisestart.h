// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What follows a written hand-off file: the exercise program is started and
// the launcher ends. The window calls these; tests put a recorder in their
// place.
class ExerciseStart
{
public:
    virtual ~ExerciseStart() = default;

    // Starts "drill.exe" hidden, without waiting and without looking at the
    // result.
    virtual void startExercise();
    // Ends the launcher with exit code 0 through the application's orderly
    // shutdown; no further input reaches a handler.
    virtual void endLauncher();
};
