// SPDX-License-Identifier: GPL-3.0-or-later
#include "winereadying.h"

#include <vcl/wineready.h>

WineReadying::WineReadying(QByteArray wineFolder, Ready ready)
    : m_wineFolder(std::move(wineFolder))
    , m_ready(std::move(ready))
{
}

WineReadying::Ready WineReadying::defaultReady()
{
    return [](const QByteArray &program, const QByteArray &wineFolder) { return vcl::readyWine(program, wineFolder); };
}

void WineReadying::readyOnce()
{
    if (m_done)
        return;
    m_done = true;
    const vcl::FoundProgram program = vcl::findProgram("drill.exe", vcl::programFolder(), qgetenv("PATH"));
    if (program.kind == vcl::ProgramKind::Windows && m_ready)
        m_ready(program.path, m_wineFolder);
}
