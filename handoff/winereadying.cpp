// SPDX-License-Identifier: GPL-3.0-or-later
#include "winereadying.h"

#include <process/programfile.h>
#include <wine/readying.h>

namespace handoff {

WineReadying::WineReadying(QByteArray wineInstallation, Ready ready)
    : m_wineInstallation(std::move(wineInstallation))
    , m_ready(std::move(ready))
{
}

WineReadying::Ready WineReadying::defaultReady()
{
    return [](const QByteArray &program, const QByteArray &wineInstallation) {
        return wine::readyFor(program, wineInstallation);
    };
}

void WineReadying::readyOnce()
{
    if (m_done)
        return;
    // Set before the search, so that a missing program or a failed attempt also uses up the one
    // try.
    m_done = true;
    const process::FoundProgram program
        = process::findProgram("drill.exe", process::programFolder(), qgetenv("PATH"));
    // An empty Ready is passed over, since calling an empty std::function throws. What the call
    // returns is not looked at.
    if (program.kind == process::ProgramKind::Windows && m_ready)
        m_ready(program.path, m_wineInstallation);
}

} // namespace handoff
