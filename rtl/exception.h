// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

namespace rtl {

// Base of the errors that leave an event handler and are reported by the
// application object's default handler. The message is kept as text so that
// Cyrillic messages reach the message box unchanged.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};

// The text the default exception handler shows for an error message: the
// message with a full stop appended when its last character sorts above the
// full stop (letters and digits do; "." and "!" do not).
QString exceptionMessageText(const QString &message);

} // namespace rtl
