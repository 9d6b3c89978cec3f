// SPDX-License-Identifier: GPL-3.0-or-later
#include "exception.h"

namespace rtl {

// Compares the last UTF-16 unit with the full stop, after the empty check that back() needs.
QString exceptionMessageText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace rtl
