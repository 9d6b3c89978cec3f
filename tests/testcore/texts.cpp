// SPDX-License-Identifier: GPL-3.0-or-later
#include "texts.h"

#include <QTest>

#include <algorithm>

namespace support {

namespace {

// Turns a failed comparison into a message and two quoted UTF-8 values, and hands them to Qt Test.
// Both entry points, compareTexts for texts and the qCompare overload for lists, test equality
// first and build a TextDifference only when it fails. The report function then passes that on
// under the caller's expressions, file and line.
QByteArray quoted(const QString &text)
{
    return "«" + text.toUtf8() + "»";
}

// "character N (of A and E)": where two texts first differ, and their lengths.
QByteArray whereTextsDiffer(const QString &a, const QString &b)
{
    // This form of std::mismatch takes no end for the second range, so the first is cut to the
    // shorter length to keep from reading past b. For "ab" and "abc" it stops at 2, the shorter
    // length.
    const qsizetype first
        = std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin();
    return "character " + QByteArray::number(first) + " (of " + QByteArray::number(a.size()) + " and "
        + QByteArray::number(b.size()) + ")";
}

} // namespace

TextDifference textDifference(const QString &actual, const QString &expected)
{
    return {"Compared texts differ at " + whereTextsDiffer(actual, expected), quoted(actual), quoted(expected)};
}

TextDifference textListDifference(const QStringList &actual, const QStringList &expected)
{
    // Items are compared before lengths, so lists that differ in both are reported by their first
    // differing item.
    const qsizetype common = std::min(actual.size(), expected.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (actual.at(i) != expected.at(i))
            return {"Compared lists differ at item " + QByteArray::number(i) + ": "
                        + whereTextsDiffer(actual.at(i), expected.at(i)),
                    quoted(actual.at(i)), quoted(expected.at(i))};
    }
    const auto listed = [](const QStringList &list) {
        QByteArrayList texts;
        for (const QString &text : list)
            texts.append(quoted(text));
        return "[" + texts.join(", ") + "]";
    };
    // Reached when all common items are equal. The callers' equality check matters: two equal
    // lists would get here too, with a message giving the same count twice.
    return {"Compared lists have " + QByteArray::number(actual.size()) + " and " + QByteArray::number(expected.size())
                + " items",
            listed(actual), listed(expected)};
}

namespace {

bool report(const TextDifference &difference, const char *actual, const char *expected, const char *file, int line)
{
    // Qt Test releases the value strings with delete[], so each callback gives it a copy from
    // qstrdup, not a pointer into the QByteArray. The result can still be true, when the failure
    // was expected with Continue.
    return QTest::compare_helper(
        false, difference.message.constData(), [&] { return qstrdup(difference.actual.constData()); },
        [&] { return qstrdup(difference.expected.constData()); }, actual, expected, file, line);
}

} // namespace

bool compareTexts(const QString &t1, const QString &t2, const char *actual, const char *expected, const char *file,
                  int line)
{
    // A pass is reported to Qt Test as well, which is how it notices a check that passed although
    // a failure was expected.
    if (t1 == t2)
        return QTest::compare_helper(true, nullptr, actual, expected, file, line);
    return report(textDifference(t1, t2), actual, expected, file, line);
}

} // namespace support

QT_BEGIN_NAMESPACE
namespace QTest {

bool qCompare(const QStringList &t1, const QStringList &t2, const char *actual, const char *expected,
              const char *file, int line)
{
    if (t1 == t2)
        return compare_helper(true, nullptr, actual, expected, file, line);
    // The report function is in an unnamed namespace inside support, whose names can still be
    // reached through support:: within this file.
    return support::report(support::textListDifference(t1, t2), actual, expected, file, line);
}

} // namespace QTest
QT_END_NAMESPACE
