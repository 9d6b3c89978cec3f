// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowwatch.h"

#include "clientwindows.h"
#include "mappedwindows.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QVariant>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace process {

namespace {

class DisplayWindows : public WindowSource
{
public:
    DisplayWindows()
        : m_mapped(onX() ? x11::MappedWindows::record() : nullptr)
    {
    }
    bool seesWindows() const override { return m_mapped != nullptr; }
    std::optional<std::vector<pid_t>> viewableWindowProcesses() override
    {
        if (!m_mapped)
            return std::nullopt;
        return x11::viewableWindowProcesses(m_mapped->connection(), m_mapped->root(), m_mapped->pidAtom());
    }
    std::vector<pid_t> processesThatMappedWindows() override
    {
        return m_mapped ? m_mapped->processes() : std::vector<pid_t>();
    }

private:
    // Whether this program shows its windows on X: its application object's
    // platform, asked by its property (a QCoreApplication has none).
    static bool onX()
    {
        const QCoreApplication *application = QCoreApplication::instance();
        return application && application->property("platformName").toString() == QLatin1String("xcb");
    }

    // Records the maps, on a connection of its own, which the looks use too.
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

} // namespace

std::shared_ptr<WindowSource> displayWindows()
{
    return std::make_shared<DisplayWindows>();
}

WindowWatch::WindowWatch(pid_t child, std::shared_ptr<WindowSource> windows, RoleOf roleOf)
    : m_child(child)
    , m_windows(std::move(windows))
    , m_roleOf(std::move(roleOf))
{
}

ProcessRole WindowWatch::roleOf(const QByteArray &processName) const
{
    return m_roleOf ? m_roleOf(processName) : ProcessRole::Program;
}

// Whether a process of the program's session runs a set-up.
bool WindowWatch::setUpRuns() const
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        const std::optional<ProcessStat> stat = processStat(pid);
        if (stat && stat->session == m_child && roleOf(stat->name) == ProcessRole::SetUp)
            return true;
    }
    return false;
}

std::optional<ProgramSight> WindowWatch::look() const
{
    const std::optional<std::vector<pid_t>> shown = m_windows ? m_windows->viewableWindowProcesses() : std::nullopt;
    if (!shown)
        return std::nullopt;
    // Whose a window is: the program's (Wine's loader keeps the pid it was
    // started with for the program), or, within its session, as its role
    // says; none for a process outside the session.
    const auto roleOfWindow = [this](pid_t pid) -> std::optional<ProcessRole> {
        if (pid == m_child)
            return ProcessRole::Program;
        const std::optional<ProcessStat> stat = processStat(pid);
        if (!stat || stat->session != m_child)
            return std::nullopt;
        return roleOf(stat->name);
    };
    ProgramSight sight;
    for (const pid_t pid : *shown) {
        const std::optional<ProcessRole> role = roleOfWindow(pid);
        sight.windowShown = sight.windowShown || role == ProcessRole::Program;
        sight.settingUp = sight.settingUp || role == ProcessRole::SetUp;
    }
    // A window of the program shown for a moment and gone again between two
    // looks was shown all the same.
    if (!sight.windowShown) {
        const std::vector<pid_t> mapped = m_windows->processesThatMappedWindows();
        sight.windowShown = std::any_of(mapped.begin(), mapped.end(), [&roleOfWindow](pid_t pid) {
            return roleOfWindow(pid) == ProcessRole::Program;
        });
    }
    if (!sight.windowShown && !sight.settingUp)
        sight.settingUp = setUpRuns();
    return sight;
}

} // namespace process
