// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace process {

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

// Whether the file is a 32-bit (x86) Windows program.
bool is32BitWindowsProgram(const QByteArray &path);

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

// The folder of the running program's file, as the system names it.
QByteArray programFolder();

// The file's path with every link resolved, or the path itself where that
// fails.
QByteArray realPath(const QByteArray &path);

// The path of name in folder, with one "/" between them.
QByteArray pathIn(const QByteArray &folder, const QByteArray &name);

} // namespace process
