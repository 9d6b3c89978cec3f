// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringView>

namespace rtl {

// The text in the Windows-1251 code page, one byte per character; a character
// the code page lacks becomes "?".
QByteArray toWindows1251(QStringView text);

} // namespace rtl
