// SPDX-License-Identifier: GPL-3.0-or-later
#include "textfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

// The message of a code without a text of its own.
QString numberedMessage(int code)
{
    return QStringLiteral("I/O error %1").arg(code);
}

} // namespace

QString inOutErrorMessage(int code)
{
    switch (code) {
    case ioresult::fileNotFound:
        return QStringLiteral("File not found");
    case ioresult::invalidFilename:
        return QStringLiteral("Invalid filename");
    case ioresult::tooManyOpenFiles:
        return QStringLiteral("Too many open files");
    case ioresult::fileAccessDenied:
        return QStringLiteral("File access denied");
    case ioresult::readBeyondEnd:
        return QStringLiteral("Read beyond end of file");
    case ioresult::diskFull:
        return QStringLiteral("Disk full");
    case ioresult::invalidNumericInput:
        return QStringLiteral("Invalid numeric input");
    default:
        return numberedMessage(code);
    }
}

EInOutError EInOutError::fromErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:  // a symbolic link at the name, not followed
    case ENXIO:  // a FIFO or socket at the name
        return EInOutError(ioresult::fileAccessDenied);
    case ENOENT:
    case ENOTDIR:
        return EInOutError(ioresult::invalidFilename);
    case EMFILE:
    case ENFILE:
        return EInOutError(ioresult::tooManyOpenFiles);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return EInOutError(ioresult::diskFull);
    default:
        return EInOutError(error, numberedMessage(error));
    }
}

namespace {

// Takes both kinds of lock other programs use on Linux: a whole-file flock()
// lock and an open-file-description record lock (which also conflicts with
// POSIX record locks). Returns true when both are taken; otherwise errno
// tells why.
bool lockForWriting(int fd)
{
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd, F_OFD_SETLK, &record) == 0;
}

// The error for a failed lock: a lock another program holds (EWOULDBLOCK
// from flock(), EAGAIN or EACCES from a record lock) is a sharing violation.
EInOutError lockError(int error)
{
    if (error == EWOULDBLOCK || error == EAGAIN || error == EACCES)
        return EInOutError(ioresult::sharingViolation);
    return EInOutError::fromErrno(error);
}

// The error for a failed non-blocking open: EWOULDBLOCK means another
// program holds a lease on the file, a sharing violation as a lock is.
EInOutError openError(int error)
{
    if (error == EWOULDBLOCK)
        return EInOutError(ioresult::sharingViolation);
    return EInOutError::fromErrno(error);
}

} // namespace

TextFile::TextFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

TextFile::~TextFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TextFile::fail(const EInOutError &error)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    throw error;
}

void TextFile::Rewrite()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    const QByteArray path = QFile::encodeName(m_fileName);
    if (path.isEmpty())
        fail(EInOutError(ioresult::fileNotFound));
    // Not truncated yet: the file may be locked by another program. Not
    // blocking, so that a FIFO at the name cannot hang the program, nor a
    // lease another program holds on the file.
    m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (m_fd < 0)
        fail(openError(errno));
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        fail(EInOutError::fromErrno(errno));
    if (!S_ISREG(status.st_mode) || status.st_nlink > 1)
        fail(EInOutError(ioresult::fileAccessDenied));
    if (!lockForWriting(m_fd))
        fail(lockError(errno));
    if (::ftruncate(m_fd, 0) != 0)
        fail(EInOutError::fromErrno(errno));
}

void TextFile::writeAll(const QByteArray &bytes)
{
    if (m_fd < 0)
        throw EInOutError(ioresult::fileNotOpen);
    const off_t start = ::lseek(m_fd, 0, SEEK_CUR);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            // No part of a line stays behind.
            if (start >= 0 && left < bytes.size())
                (void)!::ftruncate(m_fd, start);
            fail(EInOutError::fromErrno(error));
        }
        data += written;
        left -= written;
    }
}

void TextFile::WriteLn(const QByteArray &line)
{
    writeAll(line + "\r\n");
}

void TextFile::Close()
{
    if (m_fd < 0)
        throw EInOutError(ioresult::fileNotOpen);
    const int fd = m_fd;
    m_fd = -1;
    // The descriptor is released even when close() reports an error, so it is
    // never retried.
    if (::close(fd) != 0 && errno != EINTR)
        throw EInOutError::fromErrno(errno);
}

} // namespace rtl
