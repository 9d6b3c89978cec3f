// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace wine {

// What Wine's diagnostic output of a failed start says about the cause, in
// the lines Wine writes for the causes a school's PC meets.
struct Diagnosis
{
    enum Cause {
        Unknown, // nothing recognised; wineMessage may still hold Wine's own line
        MissingLibrary, // "err:module:import_dll Library X (which is needed by ...) not found"
        MissingSystemLibrary, // Wine's own kernel32.dll could not be loaded (for a 32-bit program: no 32-bit files)
        ForeignPrefix, // "wine: '/path' is not owned by you"
        Crashed, // "wine: Unhandled page fault ..., starting debugger...": the program stopped with an error
        NoDisplay, // "nodrv_CreateWindow": Wine could not load a display driver for the program's window
    };
    Cause cause = Unknown;
    // The library's name (MissingLibrary), the Wine prefix (ForeignPrefix),
    // or the exception's code in hex digits (Crashed; empty where Wine did
    // not tell it).
    QString name;
    // Wine's last line of its own about the start ("wine: ..."), besides the
    // notes on setting up its prefix and the line of a crash, which tells of
    // a debugger that may never start; empty when there was none.
    QString wineMessage;
};

// Reads Wine's diagnostic output of a start.
Diagnosis diagnose(const QByteArray &output);

} // namespace wine
