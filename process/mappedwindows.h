// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

namespace process::x11 {

// Records which processes map a top-level window on the X display, from its
// making on, also windows that are gone again by the time anyone looks: a
// program may show its window and end a few milliseconds later, between two
// looks at the windows shown. It listens on a connection of its own, so that
// at any moment one round trip brings every map up to then (processes()).
class MappedWindows
{
public:
    // Nothing where there is no X display to listen to (the offscreen
    // platform, Wayland) or no connection can be had.
    static std::unique_ptr<MappedWindows> record();
    ~MappedWindows();
    MappedWindows(const MappedWindows &) = delete;
    MappedWindows &operator=(const MappedWindows &) = delete;

    // The processes (_NET_WM_PID) of the windows mapped so far, each once,
    // with every map the X server had made before this call.
    std::vector<pid_t> processes();

    // The connection it listens on, to the display of $DISPLAY, with its
    // screen's root window and _NET_WM_PID as interned there (0: none):
    // others may ask over it too.
    xcb_connection_t *connection() const { return m_connection; }
    unsigned root() const { return m_root; }
    unsigned pidAtom() const { return m_pidAtom; }

private:
    MappedWindows(xcb_connection_t *connection, unsigned root, unsigned pidAtom);
    void readEvents();
    void follow(unsigned window);
    void noteProcess(unsigned window);

    xcb_connection_t *m_connection;
    unsigned m_root;
    unsigned m_pidAtom;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<pid_t> m_processes;
};

} // namespace process::x11
