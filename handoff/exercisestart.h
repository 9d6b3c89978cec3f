// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <rtl/exception.h>

#include <functional>

namespace handoff {

// A start of the exercise program that did not happen; the application
// object reports it, and the window stays for another pick.
class EExerciseStart : public rtl::Exception
{
public:
    using rtl::Exception::Exception;
};

// What follows a written hand-off file: each program starts the exercise
// program in its own way (the launcher hides, watches and ends; the test
// starts in the background and stays open). Tests put a recorder in its
// place.
class ExerciseStart
{
public:
    virtual ~ExerciseStart() = default;

    // Starts "drill.exe"; throws EExerciseStart for a start that did not
    // happen.
    virtual void startExercise() = 0;

    // Whether a start is still being watched. A window that stays open
    // takes no other pick meanwhile: it neither writes "1.txt" nor starts.
    virtual bool busy() const { return false; }

    // Told whenever busy() changes.
    std::function<void(bool busy)> onBusyChanged;
};

} // namespace handoff
