// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepage.h"

#include "exception.h"

#include <QStringEncoder>

namespace vcl {

QByteArray toWindows1251(QStringView text)
{
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        throw Exception(QStringLiteral("The Windows-1251 code page is not available"));
    QByteArray bytes;
    bytes.reserve(text.size());
    // One character at a time, so that each one the code page lacks (and each
    // broken surrogate) becomes exactly one "?".
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            length = 2;
        const QStringView character = text.sliced(i, length);
        i += length;
        if (character.front().isSurrogate() && length == 1) {
            bytes += '?';
            continue;
        }
        const QByteArray encoded = encoder.encode(character);
        if (encoder.hasError() || encoded.size() != 1) {
            bytes += '?';
            // A fresh encoder: the error stays flagged otherwise.
            encoder = QStringEncoder("windows-1251", QStringConverter::Flag::Stateless);
        } else {
            bytes += encoded;
        }
    }
    return bytes;
}

} // namespace vcl
