#pragma once

#include <QFont>
#include <QString>

namespace vcl {

// Family of the classic 8-point dialog font the windows are laid out in.
inline constexpr auto classicFontFamily = "MS Sans Serif";
// Its character height in pixels ("height -11" in the layout descriptions).
inline constexpr int classicFontPixelSize = 11;

// Makes the classic family available: registers the font file found at build
// time when fontconfig does not already know the family. Returns whether the
// family can be used. Safe to call more than once.
bool registerClassicFonts();

// The font both windows and all their controls use.
QFont classicFont();

} // namespace vcl
