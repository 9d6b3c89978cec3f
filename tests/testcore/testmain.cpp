// SPDX-License-Identifier: GPL-3.0-or-later
#include "testmain.h"

#include <QCoreApplication>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QVariant>

#include <atomic>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace support {

namespace {

QtMessageHandler qtTestHandler = nullptr;
QtMessageHandler outsideHandler = nullptr;
std::atomic<bool> warnedOutside = false;

// What the test's surroundings bring, not the code under test: what Qt's
// offscreen platform says it cannot do (raise a window, grab the keyboard,
// hand size hints to a window manager, which it has not got), said of every
// window that asks, and that the session has no runtime folder (as under
// CTest run by root).
bool fromSurroundings(const QString &message)
{
    static const QRegularExpression offscreenLimits(
        u"^This plugin does not support (raise\\(\\)|grabbing the keyboard|propagateSizeHints\\(\\))$"_s);
    static const QRegularExpression noRuntimeFolder(u"^QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '[^']*'$"_s);
    // The platform's name, asked of the application object by its property
    // (a plain QCoreApplication has none).
    const QCoreApplication *application = QCoreApplication::instance();
    const bool offscreen
        = application && application->property("platformName").toString() == "offscreen"_L1;
    return (offscreen && offscreenLimits.match(message).hasMatch())
        || noRuntimeFolder.match(message).hasMatch();
}

// Within the test functions: every warning fails the function it comes in,
// unless the function declared it with QTest::ignoreMessage. Qt Test forgets
// a failOnWarning pattern after each function, so each warning arms it again
// before Qt Test's own handler looks at the warning (which takes a declared
// one as expected first).
void failOnUnexpectedWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    if (type == QtWarningMsg) {
        if (fromSurroundings(message))
            return;
        QTest::failOnWarning(QRegularExpression(u".*"_s, QRegularExpression::DotMatchesEverythingOption));
    }
    qtTestHandler(type, context, message);
}

// Before and after the test functions (the application object's start and
// end, the test object's destruction): a warning makes the run fail.
void noteWarningOutside(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && !fromSurroundings(message))
        warnedOutside = true;
    outsideHandler(type, context, message);
}

} // namespace

// The result of a run, failed when a warning came outside the test functions.
int finish(const char *program, int result)
{
    qInstallMessageHandler(outsideHandler);
    if (warnedOutside) {
        std::fprintf(stderr, "FAIL: %s: a Qt warning outside the test functions (above)\n", program);
        return result ? result : 1;
    }
    return result;
}

int runTestObject(QObject *test, int argc, char *argv[])
{
    // As QTest::qExec, with the handler above in front of Qt Test's, which
    // qInit installs.
    QTest::qInit(test, argc, argv);
    qtTestHandler = qInstallMessageHandler(failOnUnexpectedWarning);
    const int result = QTest::qRun();
    qInstallMessageHandler(qtTestHandler);
    QTest::qCleanup();
    return result;
}

void watchWarnings()
{
    outsideHandler = qInstallMessageHandler(noteWarningOutside);
}

int runGuilessTests(int argc, char *argv[], const std::function<std::unique_ptr<QObject>()> &createTest)
{
    watchWarnings();
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        const std::unique_ptr<QObject> test = createTest();
        result = runTestObject(test.get(), argc, argv);
    }
    return finish(argv[0], result);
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
    if (!copy.waitForStarted(30'000)) {
        QTest::qFail(qPrintable(u"the copy of the test did not start: "_s + copy.errorString()), __FILE__, __LINE__);
        return false;
    }
    const bool finished = copy.waitForFinished(120'000);
    const QByteArray output = copy.readAll();
    if (!finished) {
        copy.kill();
        copy.waitForFinished(30'000);
    }
    const bool passed = finished && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
    if (!passed)
        QTest::qFail(qPrintable((finished ? u"in its own process:\n"_s : u"in its own process, not ended within 120 s:\n"_s)
                                + QString::fromLocal8Bit(output)),
                     __FILE__, __LINE__);
    return false;
}

} // namespace support
