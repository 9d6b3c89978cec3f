// SPDX-License-Identifier: GPL-3.0-or-later
#include "programwindows.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace process {

namespace {

struct ProcessStat
{
    pid_t pid = 0;
    QByteArray name;
    pid_t parent = 0;
    pid_t session = 0;
    unsigned long long startTime = 0; // in clock ticks since boot: a pid used again starts later
};

// A process's name, parent, session and start time from /proc/PID/stat:
// "pid (name) state ppid pgrp session ... starttime ..."; the name may hold
// blanks and parentheses, so the fields are counted from the last ")".
std::optional<ProcessStat> processStat(pid_t pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    ssize_t length = 0;
    do
        length = ::read(fd, buffer, sizeof buffer);
    while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0)
        return std::nullopt;
    const QByteArray stat(buffer, length);
    const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    bool parentOk = false, sessionOk = false, startOk = false;
    ProcessStat result;
    result.pid = pid;
    result.name = stat.mid(open + 1, close - open - 1);
    result.parent = pid_t(fields.at(1).toInt(&parentOk));
    result.session = pid_t(fields.at(3).toInt(&sessionOk));
    result.startTime = fields.at(19).toULongLong(&startOk);
    if (!parentOk || !sessionOk || !startOk)
        return std::nullopt;
    return result;
}

// Every process there is now, as far as it could be read.
std::vector<ProcessStat> allProcesses()
{
    std::vector<ProcessStat> processes;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return processes;
    while (const dirent *entry = ::readdir(proc)) {
        bool number = false;
        const pid_t pid = pid_t(QByteArray(entry->d_name).toInt(&number));
        if (!number || pid <= 0)
            continue;
        if (std::optional<ProcessStat> stat = processStat(pid))
            processes.push_back(std::move(*stat));
    }
    ::closedir(proc);
    return processes;
}

// How far up a process's parents are followed: deeper families than this
// are not the program's.
constexpr int maxGenerations = 64;

} // namespace

ProgramWindows::ProgramWindows(pid_t child, std::shared_ptr<WindowSource> windows, RoleOf roleOf)
    : m_child(child)
    , m_windows(std::move(windows))
    , m_roleOf(std::move(roleOf))
{
    if (m_windows)
        m_windows->followMaps([this](pid_t pid) { mapped(pid); });
}

ProgramWindows::~ProgramWindows()
{
    if (m_windows)
        m_windows->followMaps({});
}

ProcessRole ProgramWindows::roleOf(const QByteArray &processName) const
{
    return m_roleOf ? m_roleOf(processName) : ProcessRole::Program;
}

// Whose the window is, decided as it maps: its process may be gone by the
// next look, or its parent, which ties it to the program, may have ended.
void ProgramWindows::mapped(pid_t pid)
{
    if (inFamily(pid))
        m_mapped.insert(pid);
}

// Whether the process is the program's: the program itself, in its session,
// or descended from it or from a process seen as the program's, now; or,
// when it is gone, seen as the program's before. Notes it as the program's.
bool ProgramWindows::inFamily(pid_t pid)
{
    if (pid == m_child)
        return true;
    const auto known = [this](const ProcessStat &stat) {
        const auto found = m_family.find(stat.pid);
        return found != m_family.end() && found->second.startTime == stat.startTime;
    };
    const std::optional<ProcessStat> stat = processStat(pid);
    if (!stat)
        return m_family.count(pid) > 0;
    bool family = stat->session == m_child || known(*stat);
    std::optional<ProcessStat> ancestor = stat;
    for (int generation = 0; !family && generation < maxGenerations; ++generation) {
        if (ancestor->parent == m_child) {
            family = true;
            break;
        }
        if (ancestor->parent <= 1)
            break;
        ancestor = processStat(ancestor->parent);
        if (!ancestor)
            break;
        family = known(*ancestor);
    }
    if (family)
        m_family.insert_or_assign(stat->pid, Known{stat->name, stat->startTime});
    return family;
}

// What a process of the program is, by its name as last seen (the program
// itself is the program, whatever its name).
ProcessRole ProgramWindows::roleOfMember(pid_t pid) const
{
    if (pid == m_child)
        return ProcessRole::Program;
    const auto found = m_family.find(pid);
    return found != m_family.end() ? roleOf(found->second.name) : ProcessRole::Helper;
}

// Notes the program's processes as they are now: its session, its
// descendants, and those of processes seen as the program's before.
// Returns whether one of them is a set-up.
bool ProgramWindows::noteFamily()
{
    const std::vector<ProcessStat> processes = allProcesses();
    std::unordered_set<pid_t> family{m_child};
    for (const ProcessStat &process : processes) {
        const auto found = m_family.find(process.pid);
        if (process.session == m_child || (found != m_family.end() && found->second.startTime == process.startTime))
            family.insert(process.pid);
    }
    // Children of the family, generation by generation.
    for (bool grown = true; grown;) {
        grown = false;
        for (const ProcessStat &process : processes) {
            if (!family.count(process.pid) && family.count(process.parent)) {
                family.insert(process.pid);
                grown = true;
            }
        }
    }
    bool settingUp = false;
    for (const ProcessStat &process : processes) {
        if (!family.count(process.pid))
            continue;
        m_family.insert_or_assign(process.pid, Known{process.name, process.startTime});
        settingUp = settingUp || roleOf(process.name) == ProcessRole::SetUp;
    }
    return settingUp;
}

std::optional<ProgramSight> ProgramWindows::look()
{
    const std::optional<std::vector<pid_t>> shown = m_windows ? m_windows->viewableWindowProcesses() : std::nullopt;
    if (!shown)
        return std::nullopt;
    ProgramSight sight;
    sight.settingUp = noteFamily();
    // Maps not heard of yet are decided now, with the family just noted.
    m_windows->readMaps();
    // A window mapped is the program's by its process's role as last seen
    // (a process may map its window before it has its name).
    for (const pid_t pid : m_mapped)
        sight.windowShown = sight.windowShown || roleOfMember(pid) == ProcessRole::Program;
    for (const pid_t pid : *shown) {
        if (!inFamily(pid))
            continue;
        const ProcessRole role = roleOfMember(pid);
        sight.windowShown = sight.windowShown || role == ProcessRole::Program;
        sight.settingUp = sight.settingUp || role == ProcessRole::SetUp;
    }
    return sight;
}

} // namespace process
