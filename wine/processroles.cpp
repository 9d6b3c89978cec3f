// SPDX-License-Identifier: GPL-3.0-or-later
#include "processroles.h"

#include <array>
#include <string_view>

namespace wine {

process::ProcessRole processRole(const QByteArray &processName)
{
    if (processName == "wineboot.exe")
        return process::ProcessRole::SetUp;
    // The system keeps the first 15 bytes of a process's name.
    // Wine's debugger, started for a program that crashed, is one of them:
    // its window tells of the crash.
    static constexpr std::array<std::string_view, 12> helpers{
        "explorer.exe", "services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe",  "rpcss.exe",
        "conhost.exe",  "winemenubuilder", "rundll32.exe", "wineserver", "wineserver64", "winedbg.exe"};
    for (const std::string_view helper : helpers) {
        if (processName == QByteArrayView(helper.data(), qsizetype(helper.size())))
            return process::ProcessRole::Helper;
    }
    return process::ProcessRole::Program;
}

} // namespace wine
