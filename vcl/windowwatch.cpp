// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowwatch.h"

#include "mappedwindows.h"
#include "x11window.h"

#include <QByteArray>
#include <QDir>

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vcl {

namespace {

class DisplayWindows : public WindowSource
{
public:
    DisplayWindows()
        : m_mapped(x11::hasDisplay() ? x11::MappedWindows::record() : nullptr)
    {
    }
    bool seesWindows() const override { return x11::hasDisplay(); }
    std::optional<std::vector<pid_t>> viewableWindowProcesses() override
    {
        return x11::viewableWindowProcesses();
    }
    std::vector<pid_t> processesThatMappedWindows() override
    {
        return m_mapped ? m_mapped->processes() : std::vector<pid_t>();
    }

private:
    std::unique_ptr<x11::MappedWindows> m_mapped;
};

struct ProcessStat
{
    QByteArray name;
    pid_t session = 0;
};

// The process's name and session from /proc/PID/stat: "pid (name) state
// ppid pgrp session ..."; the name may hold blanks and parentheses, so the
// fields are counted from the last ")".
std::optional<ProcessStat> processStat(pid_t pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[512];
    const ssize_t length = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (length <= 0)
        return std::nullopt;
    const QByteArray stat(buffer, length);
    const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 4)
        return std::nullopt;
    bool ok = false;
    const pid_t session = pid_t(fields.at(3).toInt(&ok));
    if (!ok)
        return std::nullopt;
    return ProcessStat{stat.mid(open + 1, close - open - 1), session};
}

// Whether a process of the session runs Wine's set-up of its folder.
bool wineSetUpRuns(pid_t session)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        const std::optional<ProcessStat> stat = processStat(pid);
        if (stat && stat->session == session && stat->name == "wineboot.exe")
            return true;
    }
    return false;
}

} // namespace

std::shared_ptr<WindowSource> displayWindows()
{
    return std::make_shared<DisplayWindows>();
}

bool isWineHelper(const char *processName)
{
    // The system keeps the first 15 bytes of a process's name.
    static constexpr std::array helpers{"wineboot.exe",    "explorer.exe", "services.exe", "winedevice.exe",
                                        "plugplay.exe",    "svchost.exe",  "rpcss.exe",    "conhost.exe",
                                        "winemenubuilder", "rundll32.exe", "wineserver",   "wineserver64"};
    for (const char *helper : helpers) {
        if (std::strcmp(helper, processName) == 0)
            return true;
    }
    return false;
}

WindowWatch::WindowWatch(pid_t child, std::shared_ptr<WindowSource> windows)
    : m_child(child)
    , m_windows(std::move(windows))
{
}

std::optional<ProgramSight> WindowWatch::look() const
{
    const std::optional<std::vector<pid_t>> shown = m_windows ? m_windows->viewableWindowProcesses() : std::nullopt;
    if (!shown)
        return std::nullopt;
    // Whose a window is: the program's (Wine's loader keeps the pid it was
    // started with for the program), Wine's set-up's, one of Wine's other
    // helpers' or another process's of the session, or none of these.
    enum class Owner { Program, SetUp, Other };
    const auto owner = [this](pid_t pid) {
        if (pid == m_child)
            return Owner::Program;
        const std::optional<ProcessStat> stat = processStat(pid);
        if (!stat || stat->session != m_child)
            return Owner::Other;
        if (stat->name == "wineboot.exe")
            return Owner::SetUp;
        return isWineHelper(stat->name.constData()) ? Owner::Other : Owner::Program;
    };
    ProgramSight sight;
    for (const pid_t pid : *shown) {
        const Owner whose = owner(pid);
        sight.windowShown = sight.windowShown || whose == Owner::Program;
        sight.settingUp = sight.settingUp || whose == Owner::SetUp;
    }
    // A window of the program shown for a moment and gone again between two
    // looks was shown all the same.
    if (!sight.windowShown) {
        const std::vector<pid_t> mapped = m_windows->processesThatMappedWindows();
        sight.windowShown = std::any_of(mapped.begin(), mapped.end(),
                                        [&owner](pid_t pid) { return owner(pid) == Owner::Program; });
    }
    if (!sight.windowShown && !sight.settingUp)
        sight.settingUp = wineSetUpRuns(m_child);
    return sight;
}

} // namespace vcl
