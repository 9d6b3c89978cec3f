// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

namespace windowing {

// Hears of every top-level window mapped on the X display from its making
// on, with the process that maps it (_NET_WM_PID), as the X server tells
// it: a program may show its window and end a few milliseconds later,
// between two looks at the windows shown, and the process that maps it may
// be gone by then. It listens on a connection of its own, read from the
// event loop as soon as the server writes to it, so that the listener hears
// of each map at once; one round trip brings every map up to then
// (readAll()).
class MappedWindows
{
public:
    using Listener = std::function<void(pid_t)>;

    // Nothing where there is no X display to listen to (the offscreen
    // platform, Wayland) or no connection can be had.
    static std::unique_ptr<MappedWindows> record();
    ~MappedWindows();
    MappedWindows(const MappedWindows &) = delete;
    MappedWindows &operator=(const MappedWindows &) = delete;

    // Told the process of each map from now on, and at once of those heard
    // of before and not told yet; an empty one keeps them for the next.
    void setListener(Listener listener);

    // Reads every map the X server had made before this call, telling each
    // to the listener.
    void readAll();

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
    Listener m_listener;
    // Maps heard of while no listener was there, in order.
    std::vector<pid_t> m_untold;
};

} // namespace windowing
