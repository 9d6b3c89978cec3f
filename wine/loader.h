// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

namespace wine {

// Where Debian installs Wine's loaders and server: Wine's installation
// folder, which every user's Wine prefix (userPrefix) runs from.
inline constexpr char debianInstallation[] = "/usr/lib/wine";

// Whether the Wine in the installation folder runs 64-bit Windows programs
// only: its 64-bit loader is there and its 32-bit one, from the separate
// wine32 package, is not. Such a Wine accepts a 32-bit program and fails
// only after its caller has gone on.
bool lacks32BitPart(const QByteArray &installation);

// Whether the installation has a 32-bit loader that the system refuses to
// run (a kernel without 32-bit support): it is started with "--version",
// which it answers at once, and left to end by itself. The system refuses it
// (ENOEXEC) as it does any file it cannot run.
bool systemRefuses32BitLoader(const QByteArray &installation);

// What starts a Windows program through Wine: for a 64-bit one, Wine's
// 64-bit loader in the installation folder where there is one, with the
// variables Debian's "wine" would set for it (each only where the
// environment lacks it); otherwise "wine" found in searchPath. An empty path
// where there is neither.
struct Loader
{
    QByteArray path;
    QList<QByteArray> variableDefaults; // "NAME=value"
};
Loader loaderFor(bool x86, const QByteArray &installation, const QByteArray &searchPath);

// Wine's server beside its loaders in the installation folder (Debian's
// wrapper, which ends the server at once unless told otherwise), or
// "wineserver" from searchPath; empty where there is neither.
QByteArray server(const QByteArray &installation, const QByteArray &searchPath);

} // namespace wine
