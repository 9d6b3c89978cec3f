// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTranslator>

namespace vcl {

// Qt's own words that a learner meets, in Belarusian: the right-click menu
// of an edit field and of a memo (Undo, Cut, Copy, Paste, Select All and
// the rest). Debian's Qt has no Belarusian translation of its own, so the
// few words are kept here; every other text passes through as it is.
class BelarusianQtWords : public QTranslator
{
    Q_OBJECT

public:
    explicit BelarusianQtWords(QObject *parent = nullptr);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace vcl
