// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <wine/loader.h>

#include <QByteArray>

#include <functional>

namespace handoff {

// Wine made ready for the exercise program while the learner still reads:
// when "drill.exe", found as a start finds it, is a Windows program, Wine's
// server is started and the Wine prefix loaded, or set up where there is
// none yet (wine::readyFor), so that the start after a pick only loads the
// program. Once per window: later calls do nothing. Nothing waits for it,
// and a Linux drill.exe, or none, costs a look for the file.
class WineReadying
{
public:
    // What makes Wine ready for the Windows program at the path; tests put a
    // recorder in its place.
    using Ready = std::function<bool(const QByteArray &program, const QByteArray &wineInstallation)>;

    explicit WineReadying(QByteArray wineInstallation = wine::debianInstallation, Ready ready = defaultReady());

    // Asks for Wine to be made ready for drill.exe, the first time only.
    void readyOnce();

private:
    static Ready defaultReady();

    QByteArray m_wineInstallation;
    Ready m_ready;
    bool m_done = false;
};

} // namespace handoff
