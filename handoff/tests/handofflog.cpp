// SPDX-License-Identifier: GPL-3.0-or-later
#include "handofflog.h"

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

void recordStart(HandOffLog &log)
{
    if (log.startFails)
        throw handoff::EExerciseStart(QStringLiteral("drill.exe is missing"));
    log.fileAtStart = handOffFile();
    log.folderAtStart = QDir::currentPath();
    log.releasedAtStart = !handOffFileOpen() && handOffFileLockable();
}

} // namespace handofftest
