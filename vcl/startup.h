// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "about.h"

#include <optional>

namespace vcl {

// The start-up steps a desktop program takes before its application object
// exists, in this order: answers the command line; prepares the process
// (file-size signal, descriptors and their reserve, shared-memory images);
// checks the address-space limit and that Qt's threads can start; keeps
// D-Bus from starting a session bus that would outlive the program; checks
// that a window can be opened, and chooses X where an X display answers and
// the user has chosen no platform (chooseDisplay); and, until the application's event loop runs,
// turns Qt's abort on a platform that cannot start into one line and exit
// code 1, as it turns a thread of Qt's that cannot start (for which Qt
// would wait forever). Returns the exit code when the program is to end now, having printed its
// one line; none when it goes on to open its window.
std::optional<int> startUp(const AboutProgram &about, int argc, char *argv[]);

} // namespace vcl
