// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QString>

#include <optional>

class QWidget;

namespace vcl::x11 {

// What the X11 window manager is asked or told about a top-level window. On
// other platforms (Wayland, offscreen) these do nothing and know nothing.

// Asks the window manager for the widths of the frame it will draw around
// the window, before the window is mapped; returns whether it was asked (it
// lists the request among those it supports). The answer comes as
// frameExtents, or never: some window managers list the request and do not
// answer it.
bool requestFrameExtents(QWidget *window);

// The widths of the window's frame (left, top, right, bottom), as the window
// manager has set them; none while it has not.
std::optional<QMargins> frameExtents(QWidget *window);

// Holds the X server for the other clients, the window manager among them,
// while it lives: what this client asks meanwhile is in place before any of
// them sees it. Nothing it does meanwhile may wait for another client.
class ServerGrab
{
public:
    ServerGrab();
    ~ServerGrab();
    ServerGrab(const ServerGrab &) = delete;
    ServerGrab &operator=(const ServerGrab &) = delete;
};

// Tells the window manager to place the window's frame by the window's
// centre: the frame's centre goes where the window's centre is, whatever
// the frame's size (ICCCM's centre gravity). Takes effect for the next
// placement, such as the first map; Qt sets its own gravity again with the
// next change of size or position.
void placeFrameByCentre(QWidget *window);

// Tells the window manager that the window's size is fixed: its Motif hints
// offer neither resizing nor maximising (Qt offers resizing for every
// window).
void offerNoResize(QWidget *window);

// Sets the window's ICCCM icon name, the text taskbars show for it.
void setIconName(QWidget *window, const QString &name);

} // namespace vcl::x11
