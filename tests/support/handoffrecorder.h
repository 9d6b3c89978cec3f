// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisestart.h"

#include <QByteArray>
#include <QString>

namespace support {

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
};

// Stands in for the start of the exercise program and the end of the
// launcher, recording both in a log. The launcher's end is only recorded,
// or also carried out when it must really end.
class HandOffRecorder : public ExerciseStart
{
public:
    enum class LauncherEnd { Recorded, Real };

    explicit HandOffRecorder(HandOffLog &log, LauncherEnd end = LauncherEnd::Recorded);

    void startExercise() override;
    void endLauncher() override;

private:
    HandOffLog &m_log;
    LauncherEnd m_end;
};

} // namespace support
