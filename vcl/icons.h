// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>

namespace vcl {

// An icon from a small pixel picture (such as a 32 x 32 XPM compiled in) that
// stays sharp on high-density screens: at every size it is enlarged pixel by
// pixel by the largest whole factor that fits, not smoothed. Only sizes it
// is asked for are drawn; it offers the picture's own size and twice that.
QIcon pixelArtIcon(const QImage &picture);

} // namespace vcl
