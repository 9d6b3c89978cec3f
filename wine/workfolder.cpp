// SPDX-License-Identifier: GPL-3.0-or-later
#include "workfolder.h"

#include <process/programfile.h>

#include <QScopeGuard>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace wine {

using process::pathIn;

namespace {

// Without this, a prefix given as "/home/u/.wine/" would get its work folder inside itself instead
// of beside it. A lone "/" is kept.
QByteArray withoutTrailingSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// Opens the folder's lock file, made where it is missing, and takes its
// lock without waiting; -1 where it is held, or cannot be had.
int takeLock(const QByteArray &folder)
{
    const int lock = ::open(pathIn(folder, workFolderLock).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (lock < 0)
        return -1;
    // The lock lasts as long as this descriptor stays open, so the caller keeps it and lets go by
    // closing it.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return -1;
    }
    return lock;
}

void removeAll(const QByteArray &folder)
{
    std::error_code ignored;
    // With an error code passed, a failed removal is not thrown; what is left stays for a later
    // removeUnfinished to try.
    fs::remove_all(folder.toStdString(), ignored);
}

// An older version's work folder, made without a lock: left for ten
// minutes, longer than its set-up ever took.
constexpr time_t olderVersionsTime = 10 * 60;

} // namespace

WorkFolder::WorkFolder(const QByteArray &prefix)
    : m_path(withoutTrailingSlash(prefix) + unfinishedInfix + "XXXXXX")
{
    // mkdtemp writes the chosen name over the X's in m_path itself, so the paths built from it
    // later are the real ones.
    if (!::mkdtemp(m_path.data())) {
        m_error = errno;
        return;
    }
    // A start that cleaned up meanwhile took it first: then it is gone.
    m_lock = takeLock(m_path);
    if (m_lock < 0) {
        m_error = errno ? errno : EAGAIN;
        return;
    }
    if (::mkdir(prefixPath().constData(), 0700) != 0) {
        m_error = errno;
        removeAll(m_path);
        ::close(m_lock);
        // Marks the object invalid, and keeps the destructor from closing the descriptor a second
        // time.
        m_lock = -1;
    }
}

WorkFolder::~WorkFolder()
{
    if (m_lock < 0)
        return;
    // Removed while the lock is still held, so that a removeUnfinished running meanwhile does not
    // take the folder as abandoned.
    removeAll(m_path);
    ::close(m_lock);
}

void removeUnfinished(const QByteArray &prefix)
{
    const QByteArray path = withoutTrailingSlash(prefix);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0 || slash == path.size() - 1)
        return;
    const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
    const QByteArray name = path.mid(slash + 1);
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(::opendir(folder.constData()), &::closedir);
    if (!entries)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(entries.get())) {
        const QByteArray entryName(entry->d_name);
        if (!entryName.startsWith(name + '.'))
            continue;
        // For the prefix name ".wine", the entry ".wine.unfinished-ab12cd" leaves
        // ".unfinished-ab12cd", dot included, as the infixes are written.
        const QByteArray rest = entryName.mid(name.size());
        const bool ours = rest.startsWith(unfinishedInfix);
        const bool older = rest.startsWith(".new-") || rest.startsWith(".setup-");
        if (!ours && !older)
            continue;
        const QByteArray work = pathIn(folder, entryName);
        struct stat status;
        // lstat does not follow links, so a link with such a name is skipped as not being a
        // folder.
        if (::lstat(work.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        if (older) {
            if (now - status.st_mtime >= olderVersionsTime)
                removeAll(work);
            continue;
        }
        const int lock = takeLock(work);
        if (lock < 0)
            continue;
        // Runs at the end of this pass of the loop, after the removal.
        const auto release = qScopeGuard([lock] { ::close(lock); });
        removeAll(work);
    }
}

} // namespace wine
