// SPDX-License-Identifier: GPL-3.0-or-later
#include "textfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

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
        return QStringLiteral("I/O error %1").arg(code);
    }
}

int inOutErrorCodeForErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:  // a symbolic link at the name, not followed
    case ENXIO:  // a FIFO or socket at the name
        return ioresult::fileAccessDenied;
    case ENOENT:
    case ENOTDIR:
        return ioresult::invalidFilename;
    case EMFILE:
    case ENFILE:
        return ioresult::tooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ioresult::diskFull;
    default:
        return error;
    }
}

namespace {

// Takes both kinds of lock other programs use on Linux: a whole-file flock()
// lock and an open-file-description record lock (which also conflicts with
// POSIX record locks). Returns 0 or the error code to report.
int lockForWriting(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        return error == EWOULDBLOCK ? ioresult::sharingViolation : inOutErrorCodeForErrno(error);
    }
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &record) != 0) {
        const int error = errno;
        return error == EAGAIN || error == EACCES ? ioresult::sharingViolation : inOutErrorCodeForErrno(error);
    }
    return 0;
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

void TextFile::fail(int code)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    throw EInOutError(code);
}

void TextFile::Rewrite()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    const QByteArray path = QFile::encodeName(m_fileName);
    if (path.isEmpty())
        fail(ioresult::fileNotFound);
    // Not truncated yet: the file may be locked by another program. Not
    // blocking, so that a FIFO at the name cannot hang the program.
    m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (m_fd < 0)
        fail(inOutErrorCodeForErrno(errno));
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        fail(inOutErrorCodeForErrno(errno));
    if (!S_ISREG(status.st_mode))
        fail(ioresult::fileAccessDenied);
    if (const int code = lockForWriting(m_fd))
        fail(code);
    if (::ftruncate(m_fd, 0) != 0)
        fail(inOutErrorCodeForErrno(errno));
}

void TextFile::writeAll(const QByteArray &bytes)
{
    if (m_fd < 0)
        throw EInOutError(ioresult::fileNotOpen);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(inOutErrorCodeForErrno(errno));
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
        throw EInOutError(inOutErrorCodeForErrno(errno));
}

} // namespace vcl
