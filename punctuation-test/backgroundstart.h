// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <handoff/exerciseprogram.h>

#include <QPointer>

// The test's way of starting the exercise program: nothing is hidden and
// nothing ends. The start is watched in the background while the window
// stays usable, and a start that did not take is reported in the
// application object's error box as soon as the watch has seen the program
// end. One start at a time: it is busy() from the start until the watch has
// decided, so that a second pick cannot replace "1.txt" under a program that
// has not read it yet. The watch belongs to owner; one that is still running
// when owner goes hands the collecting of its program to the application
// object.
class BackgroundExerciseStart : public handoff::ExerciseStart
{
public:
    explicit BackgroundExerciseStart(QObject *owner, handoff::ExerciseProgram program = handoff::ExerciseProgram());
    // A start still watched goes on without being reported.
    ~BackgroundExerciseStart() override;

    // Starts "drill.exe" and returns at once. Throws EExerciseStart only for
    // a start that failed before the program ran.
    void startExercise() override;
    bool busy() const override { return !m_watch.isNull(); }

private:
    void setWatch(process::StartWatch *watch);

    QObject *m_owner;
    QPointer<process::StartWatch> m_watch; // the start being watched, a child of m_owner
    QMetaObject::Connection m_decided;
    handoff::ExerciseProgram m_program;
};
