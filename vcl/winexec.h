// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <sys/types.h>

namespace vcl {

class KeptOutput;

// The show command of WinExec. X11 has no way to ask an arbitrary program to
// start hidden, so the show command is accepted and not passed on.
inline constexpr unsigned SW_HIDE = 0;

// What a file is taken for when a program is looked for.
enum class ProgramKind {
    None, // not a program: missing, a folder, or a file this user may not run
    Native, // a Linux program (ELF) or a script ("#!") this user may run
    Windows, // a Windows program ("MZ" with a PE header), run bit or not
};

// What the file at path is taken for. A Windows program counts without its
// run bit, since it is run through Wine; anything else counts only as a
// file the system itself can run, with its run bit: a damaged copy ("MZ"
// without a PE header, an empty file) or a plain text is no program even
// with its run bit.
ProgramKind programKind(const QByteArray &path);

struct FoundProgram
{
    QByteArray path;
    ProgramKind kind = ProgramKind::None;
};

// Where a program named on a command line is found: a name with a slash is
// taken as it is; a bare name is looked for in ownFolder, then in each
// absolute folder of searchPath (colon-separated), and never in the working
// folder (empty, "." and other relative entries are skipped). The first file
// that counts as a program wins; the search passes over the others. Paths are
// the system's bytes throughout, so folders whose names are not UTF-8 are
// searched like any other.
FoundProgram findProgram(const QByteArray &name, const QByteArray &ownFolder, const QByteArray &searchPath);

// Whether the file is a 32-bit (x86) Windows program.
bool is32BitWindowsProgram(const QByteArray &path);

// Whether the Wine installed in wineFolder (Debian's /usr/lib/wine) runs
// 64-bit Windows programs only: its 64-bit loader is there and its 32-bit
// one, from the separate wine32 package, is not. Such a Wine accepts a
// 32-bit program and fails only after its caller has gone on.
bool wineLacks32BitPart(const QByteArray &wineFolder);
inline constexpr char debianWineFolder[] = "/usr/lib/wine";

// What starts a Windows program through Wine: for a 64-bit one, Wine's
// 64-bit loader in wineFolder where there is one, with the variables
// Debian's "wine" would set for it (each only where the environment lacks
// it); otherwise "wine" found in searchPath. An empty path where there is
// neither.
struct WineLoader
{
    QByteArray path;
    QList<QByteArray> variableDefaults; // "NAME=value"
};
WineLoader wineLoader(bool x86, const QByteArray &wineFolder, const QByteArray &searchPath);

// Wine's server beside its loaders in wineFolder (Debian's wrapper, which
// ends the server at once unless told otherwise), or "wineserver" from
// searchPath; empty where there is neither.
QByteArray wineServer(const QByteArray &wineFolder, const QByteArray &searchPath);

// The folder of the running program's file, as the system names it.
QByteArray programFolder();

// What came of starting a program.
struct StartResult
{
    enum Outcome {
        Started,
        NotFound, // no file counts as that program
        NeedsWine, // a Windows program, and no "wine" on PATH
        NeedsWine32, // a 32-bit Windows program, and Wine has only its 64-bit part
        No32BitSupport, // a 32-bit Windows program, and the kernel runs no 32-bit program
        Refused, // the system would not start it; error holds its errno
    };
    Outcome outcome = NotFound;
    int error = 0;
    // A started program: its pid, a child of this process that the caller
    // must collect (StartWatch does), and whether it runs through Wine.
    pid_t pid = 0;
    bool throughWine = false;
    bool windows32Bit = false; // a 32-bit Windows program
    // Through Wine: what Wine writes to its standard error, kept in a
    // private file (none where no such file could be made: Wine then
    // writes where this program does).
    std::shared_ptr<KeptOutput> wineOutput = nullptr;

    bool started() const { return outcome == Started; }
};

// Starts the program named by a command line (program name, then arguments
// separated by blanks) without waiting for it, detached from this process, in
// this process's working folder and with its environment, every signal at its
// default and none blocked. A bare name is looked for in the folder of this
// program, then in PATH (findProgram). A 64-bit Windows program is started
// by the 64-bit loader in wineFolder where there is one, which works whether
// or not the kernel runs 32-bit programs; any other Windows program as "wine
// <its path> <arguments>", with "wine" taken from PATH, even where the system
// could start it by itself. A 32-bit one is not started where the kernel
// refuses Wine's 32-bit loader (tried before the start). Wine is
// given the real file's path when the program found is a link, so that it
// finds the program's own files beside it. wineFolder is where the installed
// Wine's loaders lie (wineLacks32BitPart). Unlike the classic call it tells
// its failures apart; a start the system refuses is known when this
// returns. A started program is a child of this process that nobody waits
// for yet: hand its pid to a StartWatch, which tells whether the start has
// taken and collects it when it ends. The show command (cmdShow), which the
// classic call takes, is not used: the program is started as from the
// desktop and shows its window itself, which the watch looks for.
StartResult WinExec(const char *cmdLine, unsigned cmdShow, const QByteArray &wineFolder = debianWineFolder);

// The path of name in folder, with one "/" between them.
QByteArray pathIn(const QByteArray &folder, const QByteArray &name);

} // namespace vcl
