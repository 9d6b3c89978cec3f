#pragma once

#include <QIcon>
#include <QString>

namespace vcl {

// An icon from a small pixel picture (such as a 32 x 32 XPM) that stays sharp
// on high-density screens: besides the picture itself it holds renderings at
// whole multiples of its size, enlarged pixel by pixel rather than smoothed.
QIcon pixelArtIcon(const QString &fileName);

} // namespace vcl
