// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "about.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vcl {

// The platform the program is to start on, chosen with the current
// environment before Qt, which aborts where no window can be opened.
struct DisplayChoice
{
    // What keeps the platform from opening a window, as the one line to
    // print (no display, a DISPLAY that names no X display, an X display that
    // does not answer, refuses the connection or lacks the screen asked for,
    // a session that offers only Wayland without Qt's Wayland plugin, a
    // QT_QPA_PLATFORM that names no platform, or names one that Qt does not
    // have or whose windowing system is not running); none when a window can
    // be opened.
    std::optional<QString> problem;
    // The platform to start where QT_QPA_PLATFORM is not set: "xcb" where an
    // X display answers, also in a Wayland session that offers X besides
    // (XWayland); empty where Qt chooses (Wayland alone) or the user has.
    QString platform;
};
DisplayChoice chooseDisplay(const AboutProgram &about);

// The platforms a QT_QPA_PLATFORM setting names, in the order Qt tries them,
// as Qt reads it: without their options (after a colon), in lower case.
QStringList listedPlatforms(const QString &setting);

// The one line for a platform that failed while Qt started it (a platform
// that Qt has but that cannot start here, such as linuxfb without a
// framebuffer); startedPlatform is the one Qt had set up, if any.
QString platformFailure(const AboutProgram &about, const QString &startedPlatform);

} // namespace vcl
