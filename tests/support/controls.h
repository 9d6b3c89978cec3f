// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <source_location>

namespace support {

QObject *missingControl(const QObject *window, const QString &name, const QMetaObject &type,
                        const std::function<std::unique_ptr<QObject>()> &createStandIn,
                        std::source_location where);

// The control of class T with that object name in the window. When there is
// none, the running test function fails with a message naming the control,
// and goes on with a detached stand-in of class T rather than crash; the
// other test functions still run.
template<typename T>
T *control(const QObject *window, const QString &name, std::source_location where = std::source_location::current())
{
    if (T *found = window->findChild<T *>(name))
        return found;
    return static_cast<T *>(missingControl(window, name, T::staticMetaObject, [] { return std::make_unique<T>(); }, where));
}

// Frees the stand-ins; the test start-up calls it before the application
// object goes.
void releaseStandIns();

} // namespace support
