// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <set-launcher/exercisestart.h>

#include <QByteArray>
#include <QString>

namespace handofftest {

// The bytes of "1.txt" in the current folder, or "<no file>".
QByteArray handOffFile();

// What the launcher did after writing the hand-off file.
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
    // program does (EExerciseStart), and is neither recorded nor counted.
    bool startFails = false;
};

// Records the starts of the exercise program and the ends of the launcher in
// a log, in place of doing them; one of the two can be carried out for real
// as well. A start that fails (EExerciseStart) is not counted.
class HandOffRecorder : public ExerciseStart
{
public:
    enum class CarriedOut { Neither, Start, End };

    explicit HandOffRecorder(HandOffLog &log, CarriedOut carriedOut = CarriedOut::Neither);

    void startExercise() override;
    void endLauncher() override;

private:
    HandOffLog &m_log;
    CarriedOut m_carriedOut;
};

} // namespace handofftest
