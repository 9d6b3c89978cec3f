// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The tests compare Belarusian texts. Qt Test prints a QString that differs
// as \u escapes, cut at the same length for both values, so that a failure
// shows two texts that look the same. SUPPORT_COMPARE_TEXT, and QCOMPARE of
// two QStringLists once this header is included (testmain.h includes it),
// print both values whole in UTF-8, in «…», with the place where they first
// differ.

namespace support {

// What a failed comparison of two texts reports.
struct TextDifference {
    QByteArray message; // "Compared texts differ at character N (of A and E)"
    QByteArray actual; // «the actual text», whole
    QByteArray expected;
};
TextDifference textDifference(const QString &actual, const QString &expected);

// The same for two lists of texts: the first item that differs, or the
// lengths.
TextDifference textListDifference(const QStringList &actual, const QStringList &expected);

// QCOMPARE for two texts (Qt's own for QString cannot be replaced).
bool compareTexts(const QString &t1, const QString &t2, const char *actual, const char *expected, const char *file,
                  int line);

} // namespace support

#define SUPPORT_COMPARE_TEXT(actual, expected)                                                     \
    do {                                                                                           \
        if (!support::compareTexts(actual, expected, #actual, #expected, __FILE__, __LINE__)) \
            return;                                                                                \
    } while (false)

QT_BEGIN_NAMESPACE
namespace QTest {

// Chosen by QCOMPARE over Qt's own template for lists.
bool qCompare(const QStringList &t1, const QStringList &t2, const char *actual, const char *expected,
              const char *file, int line);

} // namespace QTest
QT_END_NAMESPACE
