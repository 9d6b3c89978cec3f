// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// What Wine's diagnostic output of a failed start says about the cause, in
// the lines Wine writes for the causes a school's PC meets.
struct WineDiagnosis
{
    enum Cause {
        Unknown, // nothing recognised; wineMessage may still hold Wine's own line
        MissingLibrary, // "err:module:import_dll Library X (which is needed by ...) not found"
        MissingSystemLibrary, // Wine's own kernel32.dll could not be loaded (for a 32-bit program: no 32-bit files)
        ForeignFolder, // "wine: '/path' is not owned by you"
    };
    Cause cause = Unknown;
    // The library's name (MissingLibrary), or the Wine folder (ForeignFolder).
    QString name;
    // Wine's last line of its own about the start ("wine: ..."), besides the
    // notes on setting up its folder; empty when there was none.
    QString wineMessage;
};

// Reads Wine's diagnostic output of a start.
WineDiagnosis diagnoseWine(const QByteArray &output);

// The Wine folder Wine uses for this user: $WINEPREFIX, or ~/.wine.
QString wineFolder();
