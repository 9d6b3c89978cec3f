// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace vcl {

// Where the windows a user sees are looked up: which processes show one
// now. The real one asks the X display (x11::viewableWindowProcesses);
// tests put a stand-in in its place.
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

// The windows of the X display this program shows its own on.
std::shared_ptr<WindowSource> displayWindows();

// What a started program shows at one look.
struct ProgramSight
{
    // A top-level window of the program, or of a program it started, is
    // shown. Wine's own windows do not count: its "being updated" window is
    // Wine setting up its folder, not the program.
    bool windowShown = false;
    // Wine is setting up its folder for the program (its wineboot runs in
    // the program's session), which comes before the program's window.
    bool settingUp = false;
};

// Looks for the windows of a program started in a session of its own, as
// WinExec starts them: its session id is its pid, and everything it starts
// (Wine's loader keeps the pid for the Windows program; "wine" may exec,
// and Wine starts its helpers) runs in that session unless it leaves it.
class WindowWatch
{
public:
    WindowWatch(pid_t child, std::shared_ptr<WindowSource> windows);

    // Whether windows can be seen at all (WindowSource::seesWindows).
    bool seesWindows() const { return m_windows && m_windows->seesWindows(); }
    // What the program shows now, or has shown since the watch began;
    // nothing where windows cannot be seen.
    std::optional<ProgramSight> look() const;

private:
    pid_t m_child;
    std::shared_ptr<WindowSource> m_windows;
};

// The names of Wine's own programs (as the system names their processes)
// that run beside a Windows program; their windows are not the program's.
bool isWineHelper(const char *processName);

} // namespace vcl
