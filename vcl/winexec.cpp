// SPDX-License-Identifier: GPL-3.0-or-later
#include "winexec.h"

#include "keptoutput.h"
#include "childspawn.h"
#include "startwatch.h"
#include "winetemplate.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QtEndian>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vcl {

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
    return (length == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0) || (length >= 2 && magic[0] == '#' && magic[1] == '!');
}


// Run by /bin/sh before a Windows program where Wine would first set up or
// update its folder, with the loader as $1 and Wine's server as $2, then the
// program's command line: Wine does it without a display, so that its
// "being updated" window cannot show, and its server then ends, as the
// desktop it started has no display either; the program starts on a new
// one. What Wine says meanwhile is no part of the program's start.
constexpr char setUpWithoutDisplay[] = R"((unset DISPLAY WAYLAND_DISPLAY; "$1" wineboot --update) >/dev/null 2>&1
"$2" -k >/dev/null 2>&1
shift 2
exec "$@"
)";

// The file's path with every link resolved, or the path itself where that
// fails.
QByteArray realPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

// Whether the system runs Wine's 32-bit loader in wineFolder: it is started
// with "--version", which it answers at once, and left to end by itself.
// A kernel without 32-bit support refuses to run it (ENOEXEC), as it does
// any file it cannot run.
bool systemRuns32BitLoader(const QByteArray &wineFolder)
{
    SpawnOptions quiet;
    quiet.quiet = true;
    pid_t pid = 0;
    const int error = spawnDetached({pathIn(wineFolder, "wine"), "--version"}, &pid, quiet);
    if (error == 0)
        collectWhenEnded(pid);
    return error != ENOEXEC;
}

} // namespace

ProgramKind programKind(const QByteArray &path)
{
    struct stat status;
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
    const bool x86 = hasWindowsHeaders(fd) && peMachine(fd) == 0x14C;
    ::close(fd);
    return x86;
}

bool wineLacks32BitPart(const QByteArray &wineFolder)
{
    return ::access(pathIn(wineFolder, "wine64").constData(), X_OK) == 0
        && ::access(pathIn(wineFolder, "wine").constData(), X_OK) != 0;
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
        if (!folder.startsWith('/'))
            continue;
        const QByteArray candidate = pathIn(folder, name);
        const ProgramKind kind = programKind(candidate);
        if (kind != ProgramKind::None)
            return {candidate, kind};
    }
    return {};
}

WineLoader wineLoader(bool x86, const QByteArray &wineFolder, const QByteArray &searchPath)
{
    const QByteArray wine64 = pathIn(wineFolder, "wine64");
    if (!x86 && ::access(wine64.constData(), X_OK) == 0) {
        // Wine's 64-bit loader itself, with what Debian's "wine" would set
        // for it: that one runs the 32-bit loader whenever it is installed,
        // which a kernel without 32-bit support refuses.
        return {wine64, {"WINELOADER=" + wine64, "WINEDEBUG=fixme-all"}};
    }
    const FoundProgram wine = findProgram("wine", QByteArray(), searchPath);
    if (wine.kind != ProgramKind::Native)
        return {};
    return {wine.path, {}};
}

QByteArray wineServer(const QByteArray &wineFolder, const QByteArray &searchPath)
{
    const QByteArray beside = pathIn(wineFolder, "wineserver");
    if (::access(beside.constData(), X_OK) == 0)
        return beside;
    const FoundProgram onPath = findProgram("wineserver", QByteArray(), searchPath);
    return onPath.kind == ProgramKind::Native ? onPath.path : QByteArray();
}

QByteArray programFolder()
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target))
        return QFile::encodeName(QCoreApplication::applicationDirPath());
    const QByteArray file(target, length);
    return file.left(qMax(file.lastIndexOf('/'), qsizetype(1)));
}

StartResult WinExec(const char *cmdLine, unsigned /*cmdShow*/, const QByteArray &wineFolder)
{
    QList<QByteArray> words = QByteArray(cmdLine).split(' ');
    words.removeAll(QByteArray());
    if (words.isEmpty())
        return {StartResult::NotFound};
    const QByteArray searchPath = qgetenv("PATH");
    const FoundProgram program = findProgram(words.takeFirst(), programFolder(), searchPath);

    QList<QByteArray> args;
    SpawnOptions options;
    QByteArray programPath = program.path;
    bool x86 = false;
    switch (program.kind) {
    case ProgramKind::None:
        return {StartResult::NotFound};
    case ProgramKind::Windows: {
        x86 = is32BitWindowsProgram(program.path);
        WineLoader loader = wineLoader(x86, wineFolder, searchPath);
        if (loader.path.isEmpty())
            return {StartResult::NeedsWine};
        if (x86 && wineLacks32BitPart(wineFolder))
            return {StartResult::NeedsWine32};
        if (x86 && ::access(pathIn(wineFolder, "wine").constData(), F_OK) == 0
            && !systemRuns32BitLoader(wineFolder))
            return {StartResult::No32BitSupport};
        // The learner's Wine folder is made from the PC's template where it
        // is missing; Wine sets up or updates one only without a display.
        const QByteArray prefix = userWineFolder();
        readyFromTemplate(wineTemplateFolder(), prefix);
        const QByteArray server = wineServer(wineFolder, searchPath);
        if (!server.isEmpty() && !prefix.isEmpty() && wineFolderNeedsUpdate(prefix, debianWineInf))
            args << "/bin/sh" << "-c" << setUpWithoutDisplay << "sh" << loader.path << server;
        args << loader.path;
        options.variableDefaults = std::move(loader.variableDefaults);
        options.noBusOfItsOwn = true;
        // Wine looks for a program's own files beside the path it is given:
        // behind a link, beside the real file.
        programPath = realPath(program.path);
        break;
    }
    case ProgramKind::Native:
        break;
    }
    args << programPath << words;
    // Wine's diagnostics of the start are kept to tell why it failed; a
    // Linux program writes where this one does.
    const bool throughWine = program.kind == ProgramKind::Windows;
    std::shared_ptr<KeptOutput> wineOutput;
    if (throughWine) {
        wineOutput = std::make_shared<KeptOutput>();
        if (wineOutput->isValid())
            options.errorOutput = wineOutput->descriptor();
        else
            wineOutput.reset();
    }
    pid_t pid = 0;
    const int error = spawnDetached(std::move(args), &pid, std::move(options));
    if (error != 0)
        return {StartResult::Refused, error};
    StartResult started{StartResult::Started};
    started.pid = pid;
    started.throughWine = throughWine;
    started.windows32Bit = x86;
    started.wineOutput = std::move(wineOutput);
    return started;
}

QByteArray pathIn(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace vcl
