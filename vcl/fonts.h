// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

namespace vcl {

// Family of the classic 8-point dialog font the windows are laid out in. It is
// a bitmap font, drawn from fixed pixel strikes.
inline constexpr auto classicFontFamily = "MS Sans Serif";
// Its scalable successor from the same font package, with nearly the same
// advance widths, for screens scaled above 1, where the bitmap strikes would
// be drawn at their small size on an enlarged grid.
inline constexpr auto scalableFontFamily = "Tahoma";
// Its character height in pixels ("height -11" in the layout descriptions).
inline constexpr int classicFontPixelSize = 11;

// Makes the families used on a screen with the given device pixel ratio
// available (the scalable one only above 1): registers the font files found
// at build time for a family fontconfig does not already know. Returns
// whether the classic family can be used. Safe to call more than once.
bool registerClassicFonts(qreal devicePixelRatio = 1.0);

// Reading the font configuration (fontconfig's, which Qt reads when it first
// needs a font) is the largest single part of a start. The start-up steps
// begin it on a thread of its own, while the application object connects
// to the display, and the application object waits for it before it uses
// fonts. Where the process's address space is limited, the thread's stack
// and memory are not risked: Qt reads the configuration itself.
void startLoadingFontConfiguration();
void awaitFontConfiguration();

// The font both windows and all their controls use on a screen with the given
// device pixel ratio: the classic family at ratio 1, its scalable successor
// above.
QFont classicFont(qreal devicePixelRatio = 1.0);

} // namespace vcl
