// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windowsource.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>

namespace process {

// What a process of a started program is, by its name as the system names
// it (its first 15 bytes): the program itself, or one it started, by
// default; a set-up that comes before the program's window (Wine setting up
// its prefix); or a helper whose windows are not the program's.
enum class ProcessRole { Program, SetUp, Helper };
using RoleOf = std::function<ProcessRole(const QByteArray &processName)>;

// What a started program shows at one look.
struct ProgramSight
{
    // A top-level window of the program, or of a program it started, is
    // shown, or was mapped since the watch began. Windows of set-ups and
    // helpers do not count (Wine's "being updated" window is Wine setting up
    // its prefix, not the program).
    bool windowShown = false;
    // A set-up runs in the program's session, which comes before the
    // program's window.
    bool settingUp = false;
};

// Tells the windows of a program this process has started from all other
// windows. The program's processes are the program itself (Wine's loader
// keeps the pid it was started with for the Windows program), and every
// process it starts, and they start, whatever their session: a descendant
// of the program while the program runs, or one in the program's session
// (spawnDetached gives it one of its own, which Wine's processes stay in
// when their parent ends). A window's owner is decided when the window maps,
// from the family of its process at that moment, so that a window of a
// process that is gone by the time of a later look, or whose parent has
// ended since, still counts; a process that left the family before it
// mapped its window counts when it was seen as the program's earlier.
// Other clients' windows never count, nor do those of the program's set-ups
// and helpers, as roleOf names them by the name of the window's process as
// last seen.
class ProgramWindows
{
public:
    // child: the program, a child of this process; windows: where they are
    // seen (none: nowhere); roleOf: set-ups and helpers by name (none: every
    // one of the program's processes is the program's).
    ProgramWindows(pid_t child, std::shared_ptr<WindowSource> windows, RoleOf roleOf = {});
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    // Whether windows can be seen at all (WindowSource::seesWindows).
    bool seesWindows() const { return m_windows && m_windows->seesWindows(); }
    // What the program shows now, or has shown since the watch began;
    // nothing where windows cannot be seen. Each look also notes the
    // program's processes as they are now.
    std::optional<ProgramSight> look();

private:
    struct Known
    {
        QByteArray name;
        unsigned long long startTime = 0;
    };
    void mapped(pid_t pid);
    bool inFamily(pid_t pid);
    ProcessRole roleOfMember(pid_t pid) const;
    ProcessRole roleOf(const QByteArray &processName) const;
    bool noteFamily();

    pid_t m_child;
    std::shared_ptr<WindowSource> m_windows;
    RoleOf m_roleOf;
    // The program's processes that have mapped a window since the watch
    // began, decided as each mapped.
    std::unordered_set<pid_t> m_mapped;
    // The program's processes as seen so far, by pid, with their names and
    // start times (a pid used again is another process).
    std::unordered_map<pid_t, Known> m_family;
};

} // namespace process
