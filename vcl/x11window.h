// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QString>

#include <optional>

class QWidget;

namespace vcl::x11 {

// What the X11 window manager is asked or told about a top-level window. On
// other platforms (Wayland, offscreen) these do nothing and know nothing.

// The widths of the frame the window manager will draw around the window
// (left, top, right, bottom), asked for before the window is mapped; none
// when the window manager cannot say.
std::optional<QMargins> frameExtents(QWidget *window);

// Sets the window's ICCCM icon name, the text taskbars show for it.
void setIconName(QWidget *window, const QString &name);

} // namespace vcl::x11
