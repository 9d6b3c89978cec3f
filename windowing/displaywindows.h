// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <process/windowsource.h>

#include <memory>

namespace windowing {

// The windows of the X display this program shows its own on: seen where the
// application object's platform is X ("xcb"), over a connection of the
// source's own to the same display ($DISPLAY), where every map is heard of
// as the X server tells it; none are seen on the offscreen platform, on
// Wayland, or without an application object that shows windows.
std::shared_ptr<process::WindowSource> displayWindows();

} // namespace windowing
