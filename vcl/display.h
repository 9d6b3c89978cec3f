// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "about.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vcl {

// What keeps the platform Qt will choose with the current environment from
// opening a window, as the one line to print (no display, a DISPLAY that
// names no X display, an X display that does not answer, refuses the
// connection or lacks the screen asked for, a session that offers only
// Wayland without Qt's Wayland plugin, a QT_QPA_PLATFORM that names no
// platform, or names one that Qt does not have or whose windowing system is
// not running); none when a window can be opened. Asked before Qt, which
// aborts in these cases.
std::optional<QString> displayProblem(const AboutProgram &about);

// The platforms a QT_QPA_PLATFORM setting names, in the order Qt tries them,
// as Qt reads it: without their options (after a colon), in lower case.
QStringList listedPlatforms(const QString &setting);

// The one line for a platform that failed while Qt started it (a platform
// that Qt has but that cannot start here, such as linuxfb without a
// framebuffer); startedPlatform is the one Qt had set up, if any.
QString platformFailure(const AboutProgram &about, const QString &startedPlatform);

} // namespace vcl
