#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace vcl {

bool registerClassicFonts()
{
    static const bool available = [] {
        const QString family = QString::fromLatin1(classicFontFamily);
        if (QFontDatabase::hasFamily(family))
            return true;
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(VCL_MS_SANS_SERIF_FONT));
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family);
    }();
    return available;
}

QFont classicFont()
{
    QFont font(QString::fromLatin1(classicFontFamily));
    font.setPixelSize(classicFontPixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace vcl
