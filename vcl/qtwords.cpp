// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtwords.h"

#include <cstring>
#include <iterator>

namespace vcl {

namespace {

struct Word
{
    const char *context;
    const char *source;
    const char16_t *belarusian;
};

// The words of the standard context menus: of an edit field (QLineEdit) and
// of a text control (QWidgetTextControl, under every memo), with the letters
// the menu's keys select.
constexpr Word words[] = {
    {"QLineEdit", "&Undo", u"&Адрабіць"},
    {"QLineEdit", "&Redo", u"&Паўтарыць"},
    {"QLineEdit", "Cu&t", u"&Выразаць"},
    {"QLineEdit", "&Copy", u"&Капіраваць"},
    {"QLineEdit", "&Paste", u"&Уставіць"},
    {"QLineEdit", "Delete", u"Выдаліць"},
    {"QLineEdit", "Select All", u"Вылучыць усё"},
    {"QWidgetTextControl", "&Undo", u"&Адрабіць"},
    {"QWidgetTextControl", "&Redo", u"&Паўтарыць"},
    {"QWidgetTextControl", "Cu&t", u"&Выразаць"},
    {"QWidgetTextControl", "&Copy", u"&Капіраваць"},
    {"QWidgetTextControl", "Copy &Link Location", u"Капіраваць &адрас спасылкі"},
    {"QWidgetTextControl", "&Paste", u"&Уставіць"},
    {"QWidgetTextControl", "Delete", u"Выдаліць"},
    {"QWidgetTextControl", "Select All", u"Вылучыць усё"},
};

} // namespace

BelarusianQtWords::BelarusianQtWords(QObject *parent)
    : QTranslator(parent)
{
}

QString BelarusianQtWords::translate(const char *context, const char *sourceText, const char * /*disambiguation*/,
                                     int /*n*/) const
{
    if (!context || !sourceText)
        return QString();
    for (const Word &word : words) {
        if (std::strcmp(word.context, context) == 0 && std::strcmp(word.source, sourceText) == 0)
            return QString::fromUtf16(word.belarusian);
    }
    return QString();
}

} // namespace vcl
