// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <process/programwindows.h>

#include <QByteArray>

namespace wine {

// What a process of a program started through Wine is, by its name as the
// system names it (its first 15 bytes): Wine's set-up of the prefix
// (wineboot.exe), whose "being updated" window comes before the program's;
// one of Wine's own helpers (its server, its services, its desktop), whose
// windows are not the program's; or the program, or a program it started.
process::ProcessRole processRole(const QByteArray &processName);

} // namespace wine
