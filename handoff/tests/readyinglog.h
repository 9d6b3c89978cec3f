// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <handoff/winereadying.h>

#include <QByteArrayList>
#include <QTemporaryDir>

#include <memory>

namespace handofftest {

// The programs Wine was asked to be made ready for, in place of readying it.
struct ReadyingLog
{
    QByteArrayList programs;
};

// A readying of Wine that only records in the log.
std::unique_ptr<handoff::WineReadying> recordedReadying(ReadyingLog &log);

// Writes the DOS and PE headers of a Windows program (x86 or x86-64) to the
// file at path, without its run bit, as copied from a USB stick.
bool putWindowsProgram(const QString &path, bool x86 = false);

// PATH holding a folder of the scope's own alone, with a Windows "drill.exe"
// in it; the former PATH comes back when it ends.
class WindowsDrillOnPath
{
public:
    WindowsDrillOnPath();
    ~WindowsDrillOnPath();
    bool isValid() const { return m_valid; }

private:
    QByteArray m_startPath;
    QTemporaryDir m_folder;
    bool m_valid = false;
};

} // namespace handofftest
