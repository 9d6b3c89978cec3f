// SPDX-License-Identifier: GPL-3.0-or-later
#include "readyinglog.h"

#include <testcore/testmain.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What lies in the one folder on PATH as "drill.exe".
enum class Drill { None, Windows64, Windows32, Linux, Folder };

// Makes what the row asks for at path and tells whether that worked; for None, leaving the folder
// empty is already success.
bool put(const QString &path, Drill drill)
{
    switch (drill) {
    case Drill::None:
        return true;
    case Drill::Folder:
        return QDir().mkdir(path);
    case Drill::Windows64:
    case Drill::Windows32:
        return handofftest::putWindowsProgram(path, drill == Drill::Windows32);
    case Drill::Linux: {
        QFile file(path);
        // 17 is the script's full length: 10 bytes for the first line and 7 for the second, line
        // ends included. The run bit makes it a program that Linux can start itself.
        return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\nexit 0\n") == 17
            && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    }
    return false;
}

} // namespace

class WineReadyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void readiedOnceForWindowsProgram_data();
    void readiedOnceForWindowsProgram();

private:
    QByteArray startPath;
    // Held by pointer so that each row gets a new, empty folder; a "drill.exe" of the row before
    // would spoil the next.
    std::unique_ptr<QTemporaryDir> bin;
};

void WineReadyTest::init()
{
    startPath = qgetenv("PATH");
    bin = std::make_unique<QTemporaryDir>();
    QVERIFY(bin->isValid());
    // Replaces PATH whole, so that a "drill.exe" installed on the machine cannot be found.
    qputenv("PATH", QFile::encodeName(bin->path()));
}

void WineReadyTest::cleanup()
{
    // PATH goes back first, so it does not name a folder already removed.
    qputenv("PATH", startPath);
    bin.reset();
}

void WineReadyTest::readiedOnceForWindowsProgram_data()
{
    QTest::addColumn<Drill>("drill");
    QTest::addColumn<bool>("readied");
    QTest::newRow("64-bit Windows program") << Drill::Windows64 << true;
    QTest::newRow("32-bit Windows program") << Drill::Windows32 << true;
    QTest::newRow("Linux program") << Drill::Linux << false;
    QTest::newRow("no drill.exe") << Drill::None << false;
    // The right name on PATH is not enough; a folder must not count as a program.
    QTest::newRow("a folder named drill.exe") << Drill::Folder << false;
}

// Asked twice, as a launcher painted twice or results shown twice would ask.
void WineReadyTest::readiedOnceForWindowsProgram()
{
    QFETCH(Drill, drill);
    QFETCH(bool, readied);
    const QString path = bin->filePath(u"drill.exe"_s);
    QVERIFY(put(path, drill));
    handofftest::ReadyingLog log;
    const std::unique_ptr<handoff::WineReadying> readying = handofftest::recordedReadying(log);
    readying->readyOnce();
    readying->readyOnce();
    // One entry after two calls shows that the second did nothing; the entry is the program's full
    // path.
    QCOMPARE(log.programs, readied ? QByteArrayList{QFile::encodeName(path)} : QByteArrayList());
}

SUPPORT_GUILESS_TEST_MAIN(WineReadyTest)
#include "tst_readying.moc"
