#include "winexec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace vcl {

namespace {

bool isProgram(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString findProgram(const QString &name, const QString &ownFolder, const QString &searchPath)
{
    if (name.isEmpty())
        return {};
    if (name.contains(QLatin1Char('/')))
        return isProgram(name) ? name : QString();
    QStringList folders;
    folders << ownFolder;
    folders << searchPath.split(QLatin1Char(':'));
    for (const QString &folder : std::as_const(folders)) {
        if (folder.isEmpty() || QDir::isRelativePath(folder))
            continue;
        const QString candidate = QDir(folder).filePath(name);
        if (isProgram(candidate))
            return candidate;
    }
    return {};
}

unsigned WinExec(const char *cmdLine, unsigned /*cmdShow*/)
{
    QStringList words = QString::fromLocal8Bit(cmdLine).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return 2; // ERROR_FILE_NOT_FOUND
    const QString program = findProgram(words.takeFirst(), QCoreApplication::applicationDirPath(),
                                        qEnvironmentVariable("PATH"));
    if (program.isEmpty())
        return 2;
    // No working folder given: the program inherits this process's.
    return QProcess::startDetached(program, words) ? 33 : 0;
}

} // namespace vcl
