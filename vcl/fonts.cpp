// SPDX-License-Identifier: GPL-3.0-or-later
#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace vcl {

namespace {

bool ensureFamily(const char *familyName, const char *fileName)
{
    const QString family = QString::fromLatin1(familyName);
    if (QFontDatabase::hasFamily(family))
        return true;
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(VCL_FONT_DIR "/") + QLatin1String(fileName));
    return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family);
}

} // namespace

bool registerClassicFonts(qreal devicePixelRatio)
{
    // The scalable family only where it is used: reading a font costs start-up
    // time and memory.
    if (devicePixelRatio > 1.0) {
        static const bool scalable = ensureFamily(scalableFontFamily, "tahoma.ttf");
        Q_UNUSED(scalable);
    }
    static const bool available = ensureFamily(classicFontFamily, "ms_sans_serif.ttf");
    return available;
}

QFont classicFont(qreal devicePixelRatio)
{
    QFont font(QString::fromLatin1(devicePixelRatio > 1.0 ? scalableFontFamily : classicFontFamily));
    font.setPixelSize(classicFontPixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace vcl
