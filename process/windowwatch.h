// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace process {

// Where the windows a user sees are looked up: which processes show one
// now. The real one asks the X display (displayWindows); tests put a
// stand-in in its place.
class WindowSource
{
public:
    virtual ~WindowSource() = default;
    // Whether windows can be seen at all; cheap, asks nothing.
    virtual bool seesWindows() const = 0;
    // The processes of the windows shown now (_NET_WM_PID); nothing where
    // windows cannot be seen at all (no X display: offscreen, Wayland).
    virtual std::optional<std::vector<pid_t>> viewableWindowProcesses() = 0;
    // The processes that have mapped a window since the source was made,
    // shown now or not: a window shown for a moment between two looks.
    virtual std::vector<pid_t> processesThatMappedWindows() { return {}; }
};

// The windows of the X display this program shows its own on: seen where the
// application object's platform is X ("xcb"), over a connection of the
// source's own to the same display ($DISPLAY); none are seen on the
// offscreen platform, on Wayland, or without an application object that
// shows windows.
std::shared_ptr<WindowSource> displayWindows();

// What a process in a started program's session is, by its name as the
// system names it (its first 15 bytes): the program itself, or one it
// started, by default; a set-up that comes before the program's window
// (Wine setting up its prefix); or a helper whose windows are not the
// program's.
enum class ProcessRole { Program, SetUp, Helper };
using RoleOf = std::function<ProcessRole(const QByteArray &processName)>;

// What a started program shows at one look.
struct ProgramSight
{
    // A top-level window of the program, or of a program it started, is
    // shown. Windows of set-ups and helpers do not count (Wine's "being
    // updated" window is Wine setting up its prefix, not the program).
    bool windowShown = false;
    // A set-up runs in the program's session, which comes before the
    // program's window.
    bool settingUp = false;
};

// Looks for the windows of a program started in a session of its own, as
// spawnDetached starts them: its session id is its pid, and everything it
// starts (Wine's loader keeps the pid for the Windows program; "wine" may
// exec, and Wine starts its helpers) runs in that session unless it leaves
// it. roleOf tells set-ups and helpers by name; none: every process of the
// session is the program's.
class WindowWatch
{
public:
    WindowWatch(pid_t child, std::shared_ptr<WindowSource> windows, RoleOf roleOf = {});

    // Whether windows can be seen at all (WindowSource::seesWindows).
    bool seesWindows() const { return m_windows && m_windows->seesWindows(); }
    // What the program shows now, or has shown since the watch began;
    // nothing where windows cannot be seen.
    std::optional<ProgramSight> look() const;

private:
    ProcessRole roleOf(const QByteArray &processName) const;
    bool setUpRuns() const;

    pid_t m_child;
    std::shared_ptr<WindowSource> m_windows;
    RoleOf m_roleOf;
};

} // namespace process
