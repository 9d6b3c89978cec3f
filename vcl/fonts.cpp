// SPDX-License-Identifier: GPL-3.0-or-later
#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>
#include <sys/resource.h>

#include <optional>
#include <system_error>
#include <thread>

namespace vcl {

namespace {

// Registers the font families, builds the font that names one of them, and reads fontconfig's
// configuration early on a thread. The start and await functions share that thread through one
// static; registerClassicFonts and classicFont switch to the scalable family at the same point, a
// ratio above 1.0.
bool ensureFamily(const char *familyName, const char *fileName)
{
    const QString family = QString::fromLatin1(familyName);
    if (QFontDatabase::hasFamily(family))
        return true;
    // The id is -1 when the file cannot be loaded; a file that loads but holds another family also
    // counts as failure.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(VCL_FONT_DIR "/") + QLatin1String(fileName));
    return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family);
}

std::optional<std::jthread> &configurationLoader()
{
    static std::optional<std::jthread> loader;
    return loader;
}

} // namespace

void startLoadingFontConfiguration()
{
    rlimit addressSpace{};
    if (::getrlimit(RLIMIT_AS, &addressSpace) != 0 || addressSpace.rlim_cur != RLIM_INFINITY)
        return;
    // The optional stays filled after the join, so the thread is started at most once.
    if (configurationLoader())
        return;
    try {
        configurationLoader().emplace([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread: Qt reads the configuration when it needs it.
    }
}

void awaitFontConfiguration()
{
    if (configurationLoader() && configurationLoader()->joinable())
        configurationLoader()->join();
}

bool registerClassicFonts(qreal devicePixelRatio)
{
    // The scalable family only where it is used: reading a font costs start-up
    // time and memory.
    if (devicePixelRatio > 1.0) {
        // Looked up once, at the first ratio above 1; a failure is remembered but does not affect
        // the result.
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
