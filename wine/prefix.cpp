// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefix.h"

#include <process/programfile.h>

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wine {

using process::pathIn;

WineUser wineUser()
{
    WineUser who{qgetenv("USER"), qgetenv("HOME")};
    // A variable set but empty counts as missing. Without an account entry the name becomes the
    // user's number, such as "1000", while the home stays empty.
    if (who.name.isEmpty() || who.home.isEmpty()) {
        const passwd *account = ::getpwuid(::getuid());
        if (who.name.isEmpty())
            who.name = account && account->pw_name ? QByteArray(account->pw_name) : QByteArray::number(::getuid());
        if (who.home.isEmpty() && account && account->pw_dir)
            who.home = account->pw_dir;
    }
    return who;
}

QByteArray userPrefix()
{
    // Tests for set, not for filled: an empty WINEPREFIX goes on to be refused below instead of
    // meaning ~/.wine.
    if (!qEnvironmentVariableIsSet("WINEPREFIX"))
        return pathIn(wineUser().home, ".wine");
    QByteArray prefix = qgetenv("WINEPREFIX");
    // Wine refuses a WINEPREFIX that is empty or not an absolute path.
    if (!prefix.startsWith('/'))
        return {};
    // "/home/a/.wine//" becomes "/home/a/.wine", so that readyingRuns() can append ".lock" and
    // name a file beside the folder, not in it; a lone "/" stays.
    while (prefix.size() > 1 && prefix.endsWith('/'))
        prefix.chop(1);
    return prefix;
}

QByteArray updateStamp(const QByteArray &prefix)
{
    QFile note(QFile::decodeName(pathIn(prefix, ".update-timestamp")));
    if (!note.open(QIODevice::ReadOnly))
        return {};
    // Trimming lets the note, line end and all, compare equal to wineInfStamp(); the "0\r\n" that
    // readyFromTemplate() writes reads as "0".
    return note.read(64).trimmed();
}

QByteArray wineInfStamp(const QByteArray &wineInf)
{
    struct stat status;
    if (::stat(wineInf.constData(), &status) != 0)
        return {};
    return QByteArray::number(qint64(status.st_mtime));
}

bool prefixNeedsSetUp(const QByteArray &prefix)
{
    return ::access(pathIn(prefix, "system.reg").constData(), F_OK) != 0;
}

bool prefixNeedsUpdate(const QByteArray &prefix, const QByteArray &wineInf)
{
    if (prefixNeedsSetUp(prefix))
        return true;
    const QByteArray installed = wineInfStamp(wineInf);
    // An unreadable wine.inf asks for no update, but a prefix without a note does.
    return !installed.isEmpty() && updateStamp(prefix) != installed;
}

bool readyingRuns(const QByteArray &prefix)
{
    // Tells only that the file exists, not that anyone holds a lock on it.
    return ::access((prefix + ".lock").constData(), F_OK) == 0;
}

} // namespace wine
