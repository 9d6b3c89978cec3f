// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vcl/exception.h>

// A start of the exercise program that did not happen; the application
// object reports it, and the launcher stays open for another pick.
class EExerciseStart : public vcl::Exception
{
public:
    using vcl::Exception::Exception;
};

// What follows a written hand-off file: the exercise program is started and
// the launcher ends. The window calls these; tests put a recorder in their
// place.
class ExerciseStart
{
public:
    virtual ~ExerciseStart() = default;

    // Starts "drill.exe" hidden, without waiting for it: a Linux program
    // directly, a Windows program through Wine. Throws EExerciseStart when no
    // program counts as "drill.exe", when it is a Windows program and Wine is
    // missing, or when the system refuses to start it.
    virtual void startExercise();
    // Ends the launcher with exit code 0 through the application's orderly
    // shutdown; no further input reaches a handler.
    virtual void endLauncher();
};
