// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "about.h"

#include <QString>

#include <optional>

namespace vcl {

// What keeps the platform Qt will choose with the current environment from
// opening a window, as the one line to print (no display, an X display that
// does not answer or lacks the screen asked for, a session that offers only
// Wayland without Qt's Wayland plugin, a platform in QT_QPA_PLATFORM that Qt
// does not have or whose windowing system is not running); none when a
// window can be opened. Asked before Qt, which aborts in these cases.
std::optional<QString> displayProblem(const AboutProgram &about);

} // namespace vcl
