// SPDX-License-Identifier: GPL-3.0-or-later
#include "handoffrecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace handofftest {

namespace {

// Whether this process has "1.txt" open, under any descriptor.
bool handOffFileOpen()
{
    const QString file = QFileInfo(QStringLiteral("1.txt")).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == file)
            return true;
    }
    return false;
}

// Whether another program could take the write locks on "1.txt" now (both
// kinds conflict with those of another open file here as well).
bool handOffFileLockable()
{
    const int fd = ::open("1.txt", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    const bool lockable = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd, F_OFD_SETLK, &record) == 0;
    ::close(fd);
    return lockable;
}

} // namespace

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
    if (m_log.startFails)
        throw EExerciseStart(QStringLiteral("drill.exe is missing"));
    m_log.fileAtStart = handOffFile();
    m_log.folderAtStart = QDir::currentPath();
    m_log.releasedAtStart = !handOffFileOpen() && handOffFileLockable();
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

} // namespace handofftest
