// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace process {

// Where the windows a user sees are looked up: which processes show one
// now, and which process maps one, told as the window system tells it. The
// real one asks the X display (windowing::displayWindows); tests put a
// stand-in in its place. This folder knows windows only through it.
class WindowSource
{
public:
    virtual ~WindowSource() = default;

    // Whether windows can be seen at all; cheap, asks nothing.
    virtual bool seesWindows() const = 0;

    // The processes of the windows shown now (_NET_WM_PID); nothing where
    // windows cannot be seen at all (no X display: offscreen, Wayland).
    virtual std::optional<std::vector<pid_t>> viewableWindowProcesses() = 0;

    // Called with the process of each top-level window mapped since the
    // source was made, once per map, as soon as the source hears of it:
    // those heard of before at once, later ones from the event loop or from
    // within readMaps(). One listener at a time; an empty one stops it.
    using MapListener = std::function<void(pid_t)>;
    virtual void followMaps(MapListener mapped) { static_cast<void>(mapped); }

    // Hears of every map the window system had made before this call, and
    // tells each to the listener before it returns.
    virtual void readMaps() {}
};

} // namespace process
