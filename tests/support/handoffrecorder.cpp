// SPDX-License-Identifier: GPL-3.0-or-later
#include "handoffrecorder.h"

#include <QDir>
#include <QFile>

namespace support {

// Records what a hand-off leaves behind, reading the file by relative name, so the current folder
// decides which one.
QByteArray handOffFile()
{
    QFile file(QStringLiteral("1.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

HandOffRecorder::HandOffRecorder(HandOffLog &log, CarriedOut carriedOut)
    : m_log(log)
    , m_carriedOut(carriedOut)
{
}

void HandOffRecorder::startExercise()
{
    // The file and folder are captured before the real start can run; if that throws, starts stays
    // unchanged.
    m_log.fileAtStart = handOffFile();
    m_log.folderAtStart = QDir::currentPath();
    if (m_carriedOut == CarriedOut::Start)
        ExerciseStart::startExercise();
    ++m_log.starts;
}

void HandOffRecorder::endLauncher()
{
    ++m_log.ends;
    if (m_carriedOut == CarriedOut::End)
        ExerciseStart::endLauncher();
}

} // namespace support
