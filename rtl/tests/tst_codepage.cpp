// SPDX-License-Identifier: GPL-3.0-or-later
#include <rtl/codepage.h>

#include <testcore/testmain.h>

#include <QStringDecoder>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks rtl::toWindows1251 in two ways: chosen texts against expected bytes, and single bytes
// decoded by Qt and encoded back. QTest runs texts() once for each row of texts_data(), whose
// column names must match the QFETCH names.
class CodePageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
    void everyByteRoundTrips();
};

// Each character the code page lacks becomes one "?", however many a text
// holds and wherever they stand.
void CodePageTest::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The literal is split because a hex escape swallows following hex digits, so the 4 would join
    // \xB9.
    QTest::newRow("set number") << u"№4"_s << QByteArray("\xB9" "4");
    QTest::newRow("belarusian letters") << u"ЎўІіЁё"_s << QByteArray("\xA1\xA2\xB2\xB3\xA8\xB8");
    QTest::newRow("one missing") << u"№ü"_s << QByteArray("\xB9?");
    QTest::newRow("two missing") << u"üä"_s << QByteArray("??");
    QTest::newRow("three missing among others") << u"ü1ä2ő"_s << QByteArray("?1?2?");
    // The first character is a surrogate pair, so five UTF-16 units give four question marks.
    QTest::newRow("three missing after a pair") << u"\U0001F600ü\u4E2Dä"_s << QByteArray("????");
    // Unpaired surrogates cannot be written as escapes in a literal, hence QChar.
    QTest::newRow("broken surrogates") << QString(QChar(0xD800)) + u"a"_s + QChar(0xDC00) << QByteArray("?a?");
    QTest::newRow("empty") << QString() << QByteArray();
}

void CodePageTest::texts()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(rtl::toWindows1251(text), bytes);
}

// Against Qt's own decoder: every assigned byte's character comes back as
// that byte.
void CodePageTest::everyByteRoundTrips()
{
    QStringDecoder decoder("windows-1251");
    QVERIFY(decoder.isValid());
    for (int byte = 0; byte < 256; ++byte) {
        // Windows-1251 assigns no character to 0x98, so there is nothing to bring back.
        if (byte == 0x98)
            continue;
        const QByteArray one(1, char(byte));
        const QString character = decoder.decode(one);
        QCOMPARE(character.size(), 1);
        QCOMPARE(rtl::toWindows1251(character), one);
    }
}

SUPPORT_GUILESS_TEST_MAIN(CodePageTest)

#include "tst_codepage.moc"
