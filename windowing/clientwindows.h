// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>
#include <vector>

struct xcb_connection_t;

namespace windowing {

// The process ids (_NET_WM_PID, as pidAtom on the connection) of the
// windows a user sees now on the screen whose root window is given: every
// window of the screen, down to the clients a window manager has put in its
// frames, that is viewable (mapped, and so are the windows around it) and
// names its process. Nothing without the atom.
std::vector<pid_t> viewableWindowProcesses(xcb_connection_t *connection, unsigned root, unsigned pidAtom);

} // namespace windowing
