// SPDX-License-Identifier: GPL-3.0-or-later
#include "keptoutput.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace process {

namespace {

// An unnamed file in folder, readable and writable by this user alone.
int unnamedFile(const QByteArray &folder)
{
    if (folder.isEmpty())
        return -1;
#ifdef O_TMPFILE
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only the errors that mean unnamed files are not supported lead on to the named one. Another
    // failure, such as a folder that may not be written to, returns -1, and the constructor then
    // tries /tmp.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    // A file system without unnamed files: a named one, unlinked at once.
    QByteArray name = folder + "/kept-output.XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

} // namespace

KeptOutput::KeptOutput()
{
    m_fd = unnamedFile(qgetenv("XDG_RUNTIME_DIR"));
    if (m_fd < 0)
        m_fd = unnamedFile("/tmp");
}

KeptOutput::~KeptOutput()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray KeptOutput::read(qint64 limit) const
{
    struct stat status;
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0)
        return {};
    // With 300 KiB written and a limit of 256 KiB, reading starts at byte 45056; a shorter file is
    // read from 0.
    const qint64 from = qMax<qint64>(0, qint64(status.st_size) - limit);
    QByteArray bytes(qsizetype(status.st_size - from), '\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Reading at a given offset leaves the file position alone. A duplicate of the descriptor
        // held by the started program shares that position, so moving it would make the program
        // write in the wrong place.
        const ssize_t length = ::pread(m_fd, bytes.data() + done, size_t(bytes.size() - done), off_t(from + done));
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        done += length;
    }
    // Drops the zero bytes left at the end when a read failed or the file became shorter.
    bytes.truncate(done);
    return bytes;
}

void KeptOutput::copyToStandardError()
{
    char buffer[4096];
    while (m_fd >= 0) {
        const ssize_t length = ::pread(m_fd, buffer, sizeof buffer, off_t(m_copied));
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return;
        qsizetype written = 0;
        while (written < length) {
            const ssize_t part = ::write(STDERR_FILENO, buffer + written, size_t(length - written));
            if (part < 0 && errno == EINTR)
                continue;
            if (part <= 0)
                return;
            written += part;
        }
        // Counted only once the whole block is out, so the next call goes on right behind it.
        m_copied += length;
    }
}

} // namespace process
