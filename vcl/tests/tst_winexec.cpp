// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/winexec.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Where a bare program name is found: the program's own folder first, then
// the absolute folders of the search path, never the working folder.
class WinExecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the two slots by name: this one fills the table, then findProgram() runs once
    // for each row, with a fresh temporary folder each time.
    void findProgram_data();
    void findProgram();
};

void WinExecTest::findProgram_data()
{
    // Folders: own, first, second (on the search path), work (the working
    // folder). Each row lists where an executable "drill.exe" is placed, the
    // search path, and the folder it must be found in ("" for none).
    QTest::addColumn<QStringList>("placed");
    QTest::addColumn<QString>("searchPath");
    QTest::addColumn<QString>("found");
    QTest::newRow("own folder before the path") << QStringList{u"own"_s, u"first"_s} << u"first"_s << u"own"_s;
    QTest::newRow("path in its order") << QStringList{u"first"_s, u"second"_s} << u"first:second"_s << u"first"_s;
    QTest::newRow("later path folder") << QStringList{u"second"_s} << u"first:second"_s << u"second"_s;
    QTest::newRow("working folder never") << QStringList{u"work"_s} << u"first"_s << QString();
    // Splitting ":first:" gives "", "first" and "". By shell custom an empty entry means the
    // working folder, where this row puts its only drill.exe.
    QTest::newRow("empty path entry is not the working folder") << QStringList{u"work"_s} << u":first:"_s << QString();
    QTest::newRow("dot entry is not the working folder") << QStringList{u"work"_s} << u".:first"_s << QString();
    QTest::newRow("relative entry skipped") << QStringList{u"work"_s} << u"work:first"_s << QString();
    QTest::newRow("not executable skipped") << QStringList{u"first:plain"_s, u"second"_s} << u"first:second"_s << u"second"_s;
    // A folder normally carries execute bits too, so a check of permission alone would take it for
    // a program.
    QTest::newRow("folder of that name skipped") << QStringList{u"first:folder"_s, u"second"_s} << u"first:second"_s << u"second"_s;
    QTest::newRow("nowhere") << QStringList{} << u"first:second"_s << QString();
}

void WinExecTest::findProgram()
{
    QFETCH(QStringList, placed);
    QFETCH(QString, searchPath);
    QFETCH(QString, found);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir base(root.path());
    for (const char *folder : {"own", "first", "second", "work"})
        QVERIFY(base.mkdir(QString::fromLatin1(folder)));
    const QString startFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(base.filePath(u"work"_s)));

    for (const QString &place : placed) {
        // "first:plain" gives the folder "first" and the kind "plain"; a bare "own" leaves the
        // kind empty, which means an ordinary executable file.
        const QString folder = place.section(u':', 0, 0);
        const QString kind = place.section(u':', 1);
        const QString path = base.filePath(folder + u"/drill.exe"_s);
        if (kind == u"folder") {
            QVERIFY(QDir().mkdir(path));
            continue;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The "#!" start makes the file a script the system can run, so a "plain" one differs from
        // the others in its permissions alone.
        file.write("#!/bin/sh\n");
        file.close();
        if (kind != u"plain")
            QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    }
    QStringList absolute;
    // Entries such as "", "." and "work" stay as written, since made absolute they would no longer
    // test relative lookup: ".:first" becomes "." and the full path of first.
    for (const QString &entry : searchPath.split(u':'))
        absolute << (entry == u"first" || entry == u"second" ? base.filePath(entry) : entry);

    const QString result = vcl::findProgram(u"drill.exe"_s, base.filePath(u"own"_s), absolute.join(u':'));
    // Goes back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the process in a folder that root deletes.
    QDir::setCurrent(startFolder);
    QCOMPARE(result, found.isEmpty() ? QString() : base.filePath(found + u"/drill.exe"_s));
}

QTEST_GUILESS_MAIN(WinExecTest)

#include "tst_winexec.moc"
