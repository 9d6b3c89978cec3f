// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vcl {

// Whether a windowing system can be reached with the current environment.
// When none can, prints one line saying that the program needs a graphical
// display (or, in a session that offers only Wayland, that Qt's Wayland
// plugin is missing) and returns false, so that main() can end before Qt
// aborts.
bool requireDisplay(const char *programName);

} // namespace vcl
