// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include <QTest>

#include <vector>

namespace support {

namespace {

std::vector<std::unique_ptr<QObject>> &standIns()
{
    static std::vector<std::unique_ptr<QObject>> objects;
    return objects;
}

} // namespace

QObject *missingControl(const QObject *window, const QString &name, const QMetaObject &type,
                        const std::function<std::unique_ptr<QObject>()> &createStandIn,
                        std::source_location where)
{
    const QString message = QStringLiteral("no control %1 of class %2 in %3")
                                .arg(name, QLatin1String(type.className()), window->objectName());
    // qFail records the failure but does not leave the function, so a usable object must still be
    // returned.
    QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
    standIns().push_back(createStandIn());
    return standIns().back().get();
}

void releaseStandIns()
{
    standIns().clear();
}

} // namespace support
