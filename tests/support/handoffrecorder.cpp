// SPDX-License-Identifier: GPL-3.0-or-later
#include "handoffrecorder.h"

#include <QDir>
#include <QFile>

namespace support {

QByteArray handOffFile()
{
    QFile file(QStringLiteral("1.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

HandOffRecorder::HandOffRecorder(HandOffLog &log, LauncherEnd end)
    : m_log(log)
    , m_end(end)
{
}

void HandOffRecorder::startExercise()
{
    ++m_log.starts;
    m_log.fileAtStart = handOffFile();
    m_log.folderAtStart = QDir::currentPath();
}

void HandOffRecorder::endLauncher()
{
    ++m_log.ends;
    if (m_end == LauncherEnd::Real)
        ExerciseStart::endLauncher();
}

} // namespace support
