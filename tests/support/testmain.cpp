// SPDX-License-Identifier: GPL-3.0-or-later
#include "testmain.h"

#include "application.h"
#include "controls.h"

#include <vcl/process.h>

#include <QProcess>
#include <QTest>

#include <cstdio>

namespace support {

int runTests(int argc, char *argv[], const std::function<std::unique_ptr<QObject>()> &createTest)
{
    if (!vcl::prepareProcess()) {
        std::fprintf(stderr, "%s: too few file descriptors (ulimit -n)\n", argv[0]);
        return 1;
    }
    Application app(argc, argv);
    app.Initialize();
    int result = 0;
    {
        const std::unique_ptr<QObject> test = createTest();
        result = QTest::qExec(test.get(), argc, argv);
    }
    // Widgets go before the application object.
    releaseStandIns();
    return result;
}

bool inOwnProcess()
{
    static const char variable[] = "SUPPORT_OWN_PROCESS";
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag(); tag && *tag)
        function += QLatin1Char(':') + QString::fromUtf8(tag);
    if (qEnvironmentVariable(variable) == function)
        return true;

    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), function);
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(), {function});
    const bool finished = copy.waitForFinished(120'000);
    const QByteArray output = copy.readAll();
    if (!finished)
        copy.kill();
    const bool passed = finished && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
    if (!passed)
        QTest::qFail(qPrintable(QStringLiteral("in its own process:\n") + QString::fromLocal8Bit(output)), __FILE__,
                     __LINE__);
    return false;
}

} // namespace support
