// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QStringList>

// What Designer shows of a class beyond its Qt base class: the properties it
// declares, in order, with their types and enumeration keys, and its own
// signals, one a line. The stand-ins must declare exactly what the layer's
// classes do.
inline QStringList declaredInterface(const QMetaObject &meta)
{
    QStringList lines;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QString line = QStringLiteral("property %1 %2").arg(QLatin1String(property.typeName()),
                                                             QLatin1String(property.name()));
        if (property.isEnumType()) {
            const QMetaEnum keys = property.enumerator();
            for (int k = 0; k < keys.keyCount(); ++k)
                line += QLatin1Char(' ') + QLatin1String(keys.key(k));
        }
        if (!property.isWritable())
            line += QStringLiteral(" (read only)");
        lines << line;
    }
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal)
            lines << QStringLiteral("signal ") + QLatin1String(method.methodSignature());
    }
    return lines;
}
