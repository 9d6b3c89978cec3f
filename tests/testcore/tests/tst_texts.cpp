// SPDX-License-Identifier: GPL-3.0-or-later
// What a failed comparison of two texts prints: both whole, in UTF-8, and
// where they first differ.
#include <testcore/testmain.h>

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the texts that failed comparisons report, in two ways. The data-driven functions build a
// TextDifference directly and compare its message and both shown values with expected bytes, each
// row coming from the function of the same name ending in _data. The last function goes through
// the comparison macros themselves, so it also covers the choice between passing and reporting.
class TextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void difference_data();
    void difference();
    void listDifference_data();
    void listDifference();
    void comparisons();
};

void TextsTest::difference_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("message");

    // Two long texts that differ only near their ends: Qt's own output cut
    // both at the same place.
    const QString start = u"Набор не адкрыўся: праграма практыкаванняў «drill.exe» скончылася з памылкай. "_s.repeated(4);
    // The repeated sentence has 78 characters, so start has 312; "Код " adds 4 and the differing
    // digit stands at index 316 of 318.
    QTest::newRow("near the end") << start + u"Код 3."_s << start + u"Код 5."_s
                                  << QByteArray("Compared texts differ at character 316 (of 318 and 318)");
    // The shorter text is a prefix of the longer one, so the reported place is its own length, 15,
    // one past its last character.
    QTest::newRow("one longer") << u"Адказ правільны"_s << u"Адказ правільны."_s
                                << QByteArray("Compared texts differ at character 15 (of 15 and 16)");
    // Places and lengths count QString characters, not UTF-8 bytes: "№" takes three bytes in UTF-8
    // but counts as one here.
    QTest::newRow("at once") << u"№1"_s << u"1"_s << QByteArray("Compared texts differ at character 0 (of 2 and 1)");
}

void TextsTest::difference()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QFETCH(QByteArray, message);
    const support::TextDifference difference = support::textDifference(actual, expected);
    QCOMPARE(difference.message, message);
    QCOMPARE(difference.actual, "«" + actual.toUtf8() + "»");
    QCOMPARE(difference.expected, "«" + expected.toUtf8() + "»");
}

void TextsTest::listDifference_data()
{
    QTest::addColumn<QStringList>("actual");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("actualShown");
    QTest::addColumn<QByteArray>("expectedShown");

    // Item 0 is equal, so the report names item 1 and shows that item alone, not the whole lists.
    QTest::newRow("an item") << QStringList{u"№1"_s, u"№2"_s} << QStringList{u"№1"_s, u"№3"_s}
                             << QByteArray("Compared lists differ at item 1: character 1 (of 2 and 2)")
                             << QByteArray("«№2»") << QByteArray("«№3»");
    // The one item both lists have is equal, which leaves only the lengths to report, with both
    // lists shown whole.
    QTest::newRow("lengths") << QStringList{u"№1"_s} << QStringList{u"№1"_s, u"№2"_s}
                             << QByteArray("Compared lists have 1 and 2 items") << QByteArray("[«№1»]")
                             << QByteArray("[«№1», «№2»]");
}

void TextsTest::listDifference()
{
    QFETCH(QStringList, actual);
    QFETCH(QStringList, expected);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, actualShown);
    QFETCH(QByteArray, expectedShown);
    const support::TextDifference difference = support::textListDifference(actual, expected);
    QCOMPARE(difference.message, message);
    QCOMPARE(difference.actual, actualShown);
    QCOMPARE(difference.expected, expectedShown);
}

// The comparisons fail where the texts differ, and only there.
void TextsTest::comparisons()
{
    SUPPORT_COMPARE_TEXT(u"Адказ правільны"_s, u"Адказ правільны"_s);
    QCOMPARE((QStringList{u"№1"_s}), (QStringList{u"№1"_s}));
    // With Continue, the expected failure lets the macro go on instead of returning, so the list
    // check below still runs. If the texts compared equal, Qt Test would report an unexpected
    // pass, which fails the function.
    QEXPECT_FAIL("", "the texts differ", Continue);
    SUPPORT_COMPARE_TEXT(u"Адказ правільны"_s, u"Адказ правільны."_s);
    // Needed again, as an expected failure covers only the next check.
    QEXPECT_FAIL("", "the lists differ", Continue);
    QCOMPARE((QStringList{u"№1"_s}), (QStringList{u"№2"_s}));
}

SUPPORT_GUILESS_TEST_MAIN(TextsTest)
#include "tst_texts.moc"
