// SPDX-License-Identifier: GPL-3.0-or-later
// Which of the processes in a Windows program's session are Wine's set-up,
// Wine's helpers, or the program, by their names as the system keeps them.
#include <wine/processroles.h>

#include <testcore/testmain.h>

#include <QTest>

using process::ProcessRole;

Q_DECLARE_METATYPE(process::ProcessRole)

class ProcessRolesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roles_data();
    void roles();
};

void ProcessRolesTest::roles_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<ProcessRole>("role");
    QTest::newRow("the program") << QByteArray("drill.exe") << ProcessRole::Program;
    QTest::newRow("a program it started") << QByteArray("help.exe") << ProcessRole::Program;
    QTest::newRow("Wine's loader, before the program replaces it") << QByteArray("wine64") << ProcessRole::Program;
    QTest::newRow("Wine's set-up") << QByteArray("wineboot.exe") << ProcessRole::SetUp;
    QTest::newRow("Wine's desktop") << QByteArray("explorer.exe") << ProcessRole::Helper;
    QTest::newRow("Wine's services") << QByteArray("services.exe") << ProcessRole::Helper;
    QTest::newRow("Wine's server") << QByteArray("wineserver") << ProcessRole::Helper;
    QTest::newRow("Wine's debugger, started for a crash") << QByteArray("winedbg.exe") << ProcessRole::Helper;
    // The system keeps 15 bytes of "winemenubuilder.exe".
    QTest::newRow("a name cut to 15 bytes") << QByteArray("winemenubuilder") << ProcessRole::Helper;
    QTest::newRow("a name that only begins like a helper's") << QByteArray("explorer.exe2") << ProcessRole::Program;
}

void ProcessRolesTest::roles()
{
    QFETCH(QByteArray, name);
    QFETCH(ProcessRole, role);
    QCOMPARE(wine::processRole(name), role);
}

SUPPORT_GUILESS_TEST_MAIN(ProcessRolesTest)

#include "tst_processroles.moc"
