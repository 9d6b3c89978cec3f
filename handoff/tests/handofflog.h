// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <handoff/exercisestart.h>

#include <QByteArray>
#include <QString>

namespace handofftest {

// The bytes of "1.txt" in the current folder, or "<no file>".
QByteArray handOffFile();

// What a program did after writing the hand-off file.
struct HandOffLog
{
    int starts = 0;
    int ends = 0;
    // What the exercise program would have found when it started: the
    // hand-off file and the folder it was started in.
    QByteArray fileAtStart;
    QString folderAtStart;
    // "1.txt" was closed and unlocked when the exercise program started.
    bool releasedAtStart = false;

    // Set by the test: while it holds, a start fails as a missing exercise
    // program does (EExerciseStart), and is neither recorded nor counted
    // (recordStart).
    bool startFails = false;
};

// Records in the log what the exercise program would find if it started
// now. While log.startFails holds, throws EExerciseStart as a missing
// exercise program does, and records nothing. Counting the start is the
// caller's, once it has happened.
void recordStart(HandOffLog &log);

} // namespace handofftest
