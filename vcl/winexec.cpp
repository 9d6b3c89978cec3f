// SPDX-License-Identifier: GPL-3.0-or-later
#include "winexec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringList>

#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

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

    std::vector<QByteArray> args;
    args.push_back(QFile::encodeName(program));
    for (const QString &word : std::as_const(words))
        args.push_back(word.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // In a session of its own, so that it outlives this program and its
    // terminal; no working folder given: it inherits this process's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv.front(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return 0;
    // Nobody waits for the program; a waiter collects its exit status so that
    // it leaves no zombie behind should this process outlive it.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return 33;
}

} // namespace vcl
