// SPDX-License-Identifier: GPL-3.0-or-later
#include "programfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QtEndian>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace process {

namespace {

// Whether the open file starts with the DOS header "MZ" whose offset at 0x3C
// leads to the PE signature.
bool hasWindowsHeaders(int fd)
{
    unsigned char dosHeader[0x40];
    if (::pread(fd, dosHeader, sizeof dosHeader, 0) != ssize_t(sizeof dosHeader))
        return false;
    if (dosHeader[0] != 'M' || dosHeader[1] != 'Z')
        return false;
    const quint32 peOffset = qFromLittleEndian<quint32>(dosHeader + 0x3C);
    char signature[4];
    // An offset beyond the file's end gives a short read, which counts as no signature.
    return ::pread(fd, signature, sizeof signature, off_t(peOffset)) == ssize_t(sizeof signature)
        && std::memcmp(signature, "PE\0\0", sizeof signature) == 0;
}

// The machine the PE header names (0x14C for x86, 0x8664 for x86-64), 0 when
// it cannot be read.
quint16 peMachine(int fd)
{
    unsigned char offset[4];
    if (::pread(fd, offset, sizeof offset, 0x3C) != ssize_t(sizeof offset))
        return 0;
    unsigned char machine[2];
    // The machine is the two bytes right after the four-byte signature: with the header at 0x80,
    // they are read from 0x84.
    if (::pread(fd, machine, sizeof machine, off_t(qFromLittleEndian<quint32>(offset)) + 4) != ssize_t(sizeof machine))
        return 0;
    return qFromLittleEndian<quint16>(machine);
}

// Whether the open file starts as something the system itself runs: an ELF
// program, or a script naming its interpreter ("#!").
bool startsAsLinuxProgram(int fd)
{
    char magic[4];
    const ssize_t length = ::pread(fd, magic, sizeof magic, 0);
    // The string is split because E is a hex digit and would otherwise be taken into the \x7f
    // escape. Two bytes are enough for a script, while ELF needs all four.
    return (length == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0) || (length >= 2 && magic[0] == '#' && magic[1] == '!');
}

} // namespace

ProgramKind programKind(const QByteArray &path)
{
    struct stat status;
    // stat follows links, so a link to a program counts as the program, while folders and devices
    // do not.
    if (path.isEmpty() || ::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return ProgramKind::None;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) // a program this user may run but not read: the system judges it
        return ::access(path.constData(), X_OK) == 0 ? ProgramKind::Native : ProgramKind::None;
    const bool windows = hasWindowsHeaders(fd);
    const bool runnableHere = !windows && startsAsLinuxProgram(fd);
    ::close(fd);
    if (windows)
        return ProgramKind::Windows;
    return runnableHere && ::access(path.constData(), X_OK) == 0 ? ProgramKind::Native : ProgramKind::None;
}

bool is32BitWindowsProgram(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The signature is checked first, as peMachine() reads whatever the offset leads to without
    // checking it.
    const bool x86 = hasWindowsHeaders(fd) && peMachine(fd) == 0x14C;
    ::close(fd);
    return x86;
}

FoundProgram findProgram(const QByteArray &name, const QByteArray &ownFolder, const QByteArray &searchPath)
{
    if (name.isEmpty())
        return {};
    if (name.contains('/')) {
        const ProgramKind kind = programKind(name);
        return kind == ProgramKind::None ? FoundProgram{} : FoundProgram{name, kind};
    }
    QList<QByteArray> folders{ownFolder};
    folders += searchPath.split(':');
    for (const QByteArray &folder : std::as_const(folders)) {
        // A search path of "/usr/bin::." splits into "/usr/bin", an empty entry and "."; only the
        // first is searched. An own folder that is empty is skipped the same way.
        if (!folder.startsWith('/'))
            continue;
        const QByteArray candidate = pathIn(folder, name);
        const ProgramKind kind = programKind(candidate);
        if (kind != ProgramKind::None)
            return {candidate, kind};
    }
    return {};
}

QByteArray programFolder()
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    // readlink cuts a long path off without an error and adds no closing zero. A result that fills
    // the buffer may therefore be incomplete, and Qt's answer is taken instead.
    if (length <= 0 || length >= ssize_t(sizeof target))
        return QFile::encodeName(QCoreApplication::applicationDirPath());
    const QByteArray file(target, length);
    // "/opt/drill/app" has its last slash at 10, which leaves "/opt/drill". For "/app" it is at 0,
    // and the minimum of 1 keeps "/" rather than an empty path, which findProgram() would skip.
    return file.left(qMax(file.lastIndexOf('/'), qsizetype(1)));
}

QByteArray realPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

QByteArray pathIn(const QByteArray &folder, const QByteArray &name)
{
    // The root folder already ends in a slash: "/" and "drill.exe" give "/drill.exe", not
    // "//drill.exe".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace process
