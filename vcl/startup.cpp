// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "commandline.h"
#include "display.h"
#include "fonts.h"

#include <process/ownprocess.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vcl {
namespace {

// Prints the one line on standard error.
void printLine(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Ends the start with one line on standard error and exit code 1.
int refuse(const QString &line)
{
    printLine(line);
    return 1;
}

// Qt's messages while its platform starts: a platform that Qt has but that
// cannot start here (linuxfb without a framebuffer, eglfs without a graphics
// device) writes what went wrong in several messages and ends with a fatal
// one, which aborts. Until the application's event loop runs, the messages
// are held; a fatal one while Qt has no screen ends the program with its own
// line and exit code 1 instead, and the held ones are dropped. Otherwise
// they are passed on as they came once the loop runs, or the application
// object ends.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

struct PlatformWatch
{
    QMutex mutex;
    bool on = false;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> held;
    AboutProgram about;
};

PlatformWatch &watch()
{
    static PlatformWatch instance;
    return instance;
}

void passOn(QtMessageHandler handler, const HeldMessage &message)
{
    const QMessageLogContext context(message.file.isNull() ? nullptr : message.file.constData(), message.line,
                                     message.function.isNull() ? nullptr : message.function.constData(),
                                     message.category.isNull() ? nullptr : message.category.constData());
    handler(message.type, context, message.text);
}

// Ends the watch: Qt's messages go where they went before, those held first.
void endPlatformWatch()
{
    PlatformWatch &w = watch();
    std::vector<HeldMessage> held;
    QtMessageHandler previous;
    {
        QMutexLocker locker(&w.mutex);
        if (!w.on)
            return;
        w.on = false;
        previous = w.previous;
        held = std::exchange(w.held, {});
        qInstallMessageHandler(previous);
    }
    for (const HeldMessage &message : held)
        passOn(previous, message);
}

void holdWhilePlatformStarts(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    PlatformWatch &w = watch();
    if (type == QtFatalMsg && QGuiApplication::screens().isEmpty()) {
        printLine(platformFailure(w.about, QGuiApplication::platformName()));
        ::_exit(1);
    }
    // A thread of Qt's own that cannot start leaves Qt waiting for it
    // forever, before the window shows: the start ends here instead.
    if (text.startsWith(QLatin1String("QThread::start: Thread creation error"))) {
        printLine(w.about.texts.threadFailed.arg(w.about.name));
        ::_exit(1);
    }
    QMutexLocker locker(&w.mutex);
    const HeldMessage message{type, context.file, context.line, context.function, context.category, text};
    if (w.on && type != QtFatalMsg) {
        w.held.push_back(message);
        return;
    }
    locker.unlock();
    // Fatal, but not for want of a platform: what came before, then this.
    endPlatformWatch();
    passOn(w.previous, message);
}

// Once the application's event loop runs (not merely events processed on
// the way), the platform has started.
void endWatchOnceLoopRuns()
{
    if (QThread::currentThread()->loopLevel() > 0)
        endPlatformWatch();
    else
        QTimer::singleShot(0, QCoreApplication::instance(), endWatchOnceLoopRuns);
}

void watchFromApplicationStart()
{
    QTimer::singleShot(0, QCoreApplication::instance(), endWatchOnceLoopRuns);
}

void startPlatformWatch(const AboutProgram &about)
{
    PlatformWatch &w = watch();
    {
        QMutexLocker locker(&w.mutex);
        if (w.on)
            return;
        w.about = about;
        w.on = true;
        w.previous = qInstallMessageHandler(holdWhilePlatformStarts);
    }
    qAddPreRoutine(watchFromApplicationStart);
    qAddPostRoutine(endPlatformWatch);
}

} // namespace

std::optional<int> startUp(const AboutProgram &about, int argc, char *argv[])
{
    if (const auto exitCode = answerCommandLine(about, argc, argv))
        return exitCode;
    if (!process::prepareProcess())
        return refuse(about.texts.tooFewDescriptors.arg(about.name).arg(process::descriptorsNeeded));
    if (!process::addressSpaceSuffices())
        return refuse(about.texts.tooLittleMemory.arg(about.name)
                          .arg(process::addressSpaceNeededMiB())
                          .arg(process::threadsNeeded * process::threadStackMiB()));
    if (!process::threadsCanStart())
        return refuse(about.texts.tooFewThreads.arg(about.name).arg(process::threadsNeeded));
    process::avoidSessionBusAutolaunch();
    const DisplayChoice display = chooseDisplay(about);
    if (display.problem)
        return refuse(*display.problem);
    process::choosePlatform(display.platform.toLatin1().constData());
    startPlatformWatch(about);
    startLoadingFontConfiguration();
    return std::nullopt;
}

} // namespace vcl
