// SPDX-License-Identifier: GPL-3.0-or-later
#include <process/startwatch.h>
#include <process/windowwatch.h>

#include <fixtures/programs.h>
#include <testcore/testmain.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

extern char **environ;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Starts "sh -c script" as a child of this process in a session of its
// own, as spawnDetached starts programs, with $GO naming a file the script may
// wait for (as long as its folder is there) and $DIR that folder; 0 when it
// could not be started.
pid_t startShell(const QByteArray &script, const QByteArray &go)
{
    qputenv("GO", go);
    qputenv("DIR", go.left(go.lastIndexOf('/')));
    QByteArray shell("/bin/sh"), dashC("-c"), body(script);
    char *argv[] = {shell.data(), dashC.data(), body.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : 0;
}

// Waits for $GO as long as its folder $DIR is there, 30 s at most: a shell that
// a failed test leaves behind ends on its own.
const QByteArray waitForGo =
    "i=0; while [ ! -e \"$GO\" ] && [ -d \"$DIR\" ] && [ $i -lt 600 ]; do /bin/sleep 0.05; i=$((i+1)); done; ";

// The test's stand-in for the X display: a process shows a window while
// "window.<pid>" lies in the folder, and has mapped one once its pid is a
// line of "mapped"; nothing can be seen when seeing is off, as on the
// offscreen platform.
class FolderWindows : public process::WindowSource
{
public:
    FolderWindows(QString folder, bool seeing)
        : m_folder(std::move(folder))
        , m_seeing(seeing)
    {
    }

    bool seesWindows() const override { return m_seeing; }

    std::optional<std::vector<pid_t>> viewableWindowProcesses() override
    {
        if (!m_seeing)
            return std::nullopt;
        std::vector<pid_t> processes;
        for (const QString &name : QDir(m_folder).entryList({u"window.*"_s}, QDir::Files))
            processes.push_back(pid_t(name.mid(7).toInt()));
        return processes;
    }

    std::vector<pid_t> processesThatMappedWindows() override
    {
        std::vector<pid_t> processes;
        QFile mapped(m_folder + u"/mapped"_s);
        if (m_seeing && mapped.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : mapped.readAll().split('\n')) {
                if (!line.isEmpty())
                    processes.push_back(pid_t(line.toInt()));
            }
        }
        return processes;
    }

private:
    QString m_folder;
    bool m_seeing;
};

// Whether the child is gone, zombie included.
bool gone(pid_t pid)
{
    return !fixtures::uncollectedChild(pid);
}

// The roles as Wine's are: its set-up, wineboot.exe, and a helper, its
// server; every other process is the program's.
process::ProcessRole roleOf(const QByteArray &name)
{
    if (name == "wineboot.exe")
        return process::ProcessRole::SetUp;
    return name == "wineserver" ? process::ProcessRole::Helper : process::ProcessRole::Program;
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

Q_DECLARE_METATYPE(process::StartWatch::Outcome)

// How the first moments of a started program are told apart, and that the
// program is collected whenever it ends.
class StartWatchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void outcomes_data();
    void outcomes();
    void windowRules_data();
    void windowRules();
    void untilWindow_data();
    void untilWindow();
    void noProcessDescriptorLeft();
    void deletedWhileRunning();
    void collectedElsewhere_data();
    void collectedElsewhere();
    void watchLastsItsWholeTime();

private:
    std::unique_ptr<QTemporaryDir> folder;
    QString go;
};

void StartWatchTest::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    go = folder->filePath(u"go"_s);
}

void StartWatchTest::outcomes_data()
{
    // Each row: the program, what the watch decides, the code or signal,
    // and whether that counts as a start that took.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<process::StartWatch::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("taken");
    QTest::newRow("ends at once with 0") << QByteArray("exit 0") << process::StartWatch::Outcome::Exited << 0 << true;
    QTest::newRow("ends at once with 53") << QByteArray("exit 53") << process::StartWatch::Outcome::Exited << 53 << false;
    QTest::newRow("killed by a signal") << QByteArray("kill -KILL $$") << process::StartWatch::Outcome::Killed << 9 << false;
    QTest::newRow("keeps running") << waitForGo + "exit 0" << process::StartWatch::Outcome::Taken << 0 << true;
    QTest::newRow("ends with an error after the watch")
        << waitForGo + "exit 3" << process::StartWatch::Outcome::Taken << 0 << true;
}

void StartWatchTest::outcomes()
{
    QFETCH(QByteArray, script);
    QFETCH(process::StartWatch::Outcome, outcome);
    QFETCH(int, code);
    QFETCH(bool, taken);
    const pid_t pid = startShell(script, QFile::encodeName(go));
    QVERIFY(pid > 0);
    constexpr auto watchTime = 1500ms;
    // Past this the watch time is over, with room for a timer's slack.
    const QDeadlineTimer watchOver(watchTime + 250ms);
    process::StartWatch watch(pid, watchTime);
    QSignalSpy decided(&watch, &process::StartWatch::decided);
    QVERIFY(!watch.isDecided());
    QVERIFY(decided.wait(10000));
    QCOMPARE(watch.outcome(), outcome);
    QCOMPARE(outcome == process::StartWatch::Outcome::Killed ? watch.signalNumber() : watch.exitCode(), code);
    QCOMPARE(watch.taken(), taken);

    // Whenever it ends, the program is collected; once the watch time is
    // over too, decided() has still said its word once, and the outcome
    // stands.
    QVERIFY(touch(go));
    QTRY_VERIFY_WITH_TIMEOUT(watch.collected(), 10000);
    QVERIFY(gone(pid));
    QVERIFY2(!decided.wait(int(std::max<qint64>(watchOver.remainingTime(), 0))), "decided() again");
    QCOMPARE(watch.outcome(), outcome);
    QCOMPARE(decided.size(), 1);
}

void StartWatchTest::windowRules_data()
{
    // Each row: the program, whether the watch can see windows at all,
    // whether Wine's prefix is to be set up first, and then what the watch
    // decides, the exit code, whether the start took and whether it took
    // by a window. The watch time is 1.5 s, the set-up limit 4 s.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("seeing");
    QTest::addColumn<bool>("settingUpAtStart");
    QTest::addColumn<process::StartWatch::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("byWindow");
    const QByteArray show = ": >\"$DIR/window.$$\"; ";
    // Wine's set-up: a process named as Wine's, in the session but in a
    // process group of its own, as Wine starts it, with a window, for the
    // seconds given.
    const QByteArray wineSetUp = "/usr/bin/perl -e 'setpgrp(0, 0); exec @ARGV' \"$DIR/wineboot.exe\" 2.5 & "
                                 "setup=$!; : >\"$DIR/window.$setup\"; wait $setup; ";
    using Outcome = process::StartWatch::Outcome;
    QTest::newRow("window shown") << "/bin/sleep 0.3; " + show + waitForGo << true << false << Outcome::Taken << 0
                                  << true << true;
    QTest::newRow("window of a program it started")
        << "/bin/sh -c '/bin/sleep 0.3; " + show + waitForGo + "' & " + waitForGo << true << false << Outcome::Taken
        << 0 << true << true;
    QTest::newRow("ends with 0 before a window") << QByteArray("exit 0") << true << false << Outcome::Exited << 0
                                                 << true << false;
    QTest::newRow("ends with 3 before a window") << QByteArray("/bin/sleep 0.3; exit 3") << true << false
                                                 << Outcome::Exited << 3 << false << false;
    QTest::newRow("ends with 3 after its window") << show + "/bin/sleep 0.5; exit 3" << true << false
                                                  << Outcome::Taken << 0 << true << true;
    // Shown for a moment between two looks, gone again with the program's
    // end.
    QTest::newRow("ends with 3 just after a window shown for a moment")
        << "echo $$ >>\"$DIR/mapped\"; " + show + "/bin/sleep 0.03; rm \"$DIR/window.$$\"; exit 3" << true << false
        << Outcome::Taken << 0 << true << true;
    QTest::newRow("no window at all") << waitForGo << true << false << Outcome::Taken << 0 << true << false;
    QTest::newRow("Wine's set-up window is not the program's")
        << wineSetUp + "/bin/sleep 0.3; " + show + waitForGo << true << false << Outcome::Taken << 0 << true << true;
    QTest::newRow("a helper's window is not the program's")
        << QByteArray("\"$DIR/wineserver\" 2 & : >\"$DIR/window.$!\"; /bin/sleep 0.3; exit 3") << true << false
        << Outcome::Exited << 3 << false << false;
    QTest::newRow("Wine's set-up, then the program fails")
        << wineSetUp + "exit 53" << true << false << Outcome::Exited << 53 << false << false;
    QTest::newRow("no Wine prefix yet, the window comes late")
        << "/bin/sleep 2.2; " + show + waitForGo << true << true << Outcome::Taken << 0 << true << true;
    QTest::newRow("no Wine prefix yet, no window ever")
        << waitForGo << true << true << Outcome::Taken << 0 << true << false;
    // Where no window can be seen, the watch time decides as it did.
    QTest::newRow("windows unseen, ends with 3 after its window")
        << show + "/bin/sleep 0.5; exit 3" << false << false << Outcome::Exited << 3 << false << false;
    QTest::newRow("windows unseen, no Wine prefix yet")
        << "/bin/sleep 2.2; " + show + waitForGo << false << true << Outcome::Taken << 0 << true << false;
}

// When a start counts as taken where windows can be seen: as soon as the
// program shows one, or when it ends with 0, or after the watch time when it
// shows none; an end with another code before its window is a failed start,
// one after it is the program's own business. Wine's set-up of its prefix is
// waited for, up to the set-up limit.
void StartWatchTest::windowRules()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, seeing);
    QFETCH(bool, settingUpAtStart);
    QFETCH(process::StartWatch::Outcome, outcome);
    QFETCH(int, code);
    QFETCH(bool, taken);
    QFETCH(bool, byWindow);
    // Wine's set-up as the system names it: a program named wineboot.exe.
    QVERIFY(QFile::copy(u"/bin/sleep"_s, folder->filePath(u"wineboot.exe"_s)));
    // A helper: a program named wineserver.
    QVERIFY(QFile::copy(u"/bin/sleep"_s, folder->filePath(u"wineserver"_s)));
    const pid_t pid = startShell(script, QFile::encodeName(go));
    QVERIFY(pid > 0);
    process::StartWatch::Sight sight;
    sight.windows = std::make_shared<FolderWindows>(folder->path(), seeing);
    sight.roleOf = roleOf;
    sight.settingUpAtStart = settingUpAtStart;
    sight.setupLimit = 4000ms;
    process::StartWatch watch(pid, 1500ms, sight);
    QSignalSpy decided(&watch, &process::StartWatch::decided);
    QVERIFY(decided.wait(15000));
    QCOMPARE(watch.outcome(), outcome);
    QCOMPARE(watch.exitCode(), code);
    QCOMPARE(watch.taken(), taken);
    QCOMPARE(watch.windowShown(), byWindow);

    QVERIFY(touch(go));
    QTRY_VERIFY_WITH_TIMEOUT(watch.collected(), 10000);
    QCOMPARE(decided.size(), 1);
}

void StartWatchTest::untilWindow_data()
{
    // Each row: the program, then what the watch decides, the exit code,
    // whether it took by a window, and whether the program is ended by the
    // watch. The watch time is 1.5 s, the set-up limit 4 s; the program
    // says it failed by the file "failing".
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<process::StartWatch::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("byWindow");
    QTest::addColumn<bool>("ended");
    const QByteArray show = ": >\"$DIR/window.$$\"; ";
    using Outcome = process::StartWatch::Outcome;
    QTest::newRow("fails after the watch time") << QByteArray("/bin/sleep 2.2; exit 3") << Outcome::Exited << 3 << false
                                                << false;
    QTest::newRow("its window after the watch time")
        << "/bin/sleep 2.2; " + show + waitForGo << Outcome::Taken << 0 << true << false;
    QTest::newRow("no window up to the set-up limit") << waitForGo << Outcome::Taken << 0 << false << false;
    // Its process group ends with it: a helper it started (Wine's
    // debugger) included.
    QTest::newRow("says it failed") << "/bin/sh -c '" + waitForGo + "' & /bin/sleep 0.3; : >\"$DIR/failing\"; "
            + waitForGo << Outcome::Failed << 0 << false << true;
    QTest::newRow("its window before it says it failed")
        << "/bin/sleep 0.3; " + show + "/bin/sleep 0.3; : >\"$DIR/failing\"; " + waitForGo << Outcome::Taken << 0
        << true << false;
}

// A program watched until its window shows, or it ends, up to the set-up
// limit: a failure after the watch time is still seen, and the program
// that says it failed is ended at once.
void StartWatchTest::untilWindow()
{
    QFETCH(QByteArray, script);
    QFETCH(process::StartWatch::Outcome, outcome);
    QFETCH(int, code);
    QFETCH(bool, byWindow);
    QFETCH(bool, ended);
    const pid_t pid = startShell(script, QFile::encodeName(go));
    QVERIFY(pid > 0);
    process::StartWatch::Sight sight;
    sight.windows = std::make_shared<FolderWindows>(folder->path(), true);
    sight.roleOf = roleOf;
    sight.setupLimit = 4000ms;
    sight.untilWindow = true;
    const QString failing = folder->filePath(u"failing"_s);
    sight.failing = [failing] { return QFile::exists(failing); };
    QElapsedTimer clock;
    clock.start();
    process::StartWatch watch(pid, 1500ms, sight);
    QSignalSpy decided(&watch, &process::StartWatch::decided);
    QVERIFY(decided.wait(15000));
    QCOMPARE(watch.outcome(), outcome);
    QCOMPARE(watch.exitCode(), code);
    QCOMPARE(watch.windowShown(), byWindow);
    // Not decided by the watch time alone.
    if (!byWindow && outcome == process::StartWatch::Outcome::Taken)
        QVERIFY2(clock.elapsed() >= 3900, qPrintable(QString::number(clock.elapsed())));
    if (ended) {
        QTRY_VERIFY_WITH_TIMEOUT(watch.collected(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(-pid, 0) != 0, 5000);
    }
    QVERIFY(touch(go));
    QTRY_VERIFY_WITH_TIMEOUT(watch.collected(), 10000);
    QCOMPARE(decided.size(), 1);
}

// Where the watch cannot have a process descriptor after the start, the
// start counts as taken at once (it happened), and the program is still
// collected when it ends.
void StartWatchTest::noProcessDescriptorLeft()
{
    if (support::sanitized)
        QSKIP("the sanitizers' checks need descriptors of their own");
    const pid_t pid = startShell(waitForGo + "exit 3", QFile::encodeName(go));
    QVERIFY(pid > 0);
    rlimit limit{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
    const rlimit original = limit;
    // The lowest free descriptor becomes the limit: no new one opens.
    const int lowest = ::dup(0);
    QVERIFY(lowest >= 0);
    ::close(lowest);
    limit.rlim_cur = rlim_t(lowest);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    auto watch = std::make_unique<process::StartWatch>(pid, 1500ms);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &original) == 0);

    QSignalSpy decided(watch.get(), &process::StartWatch::decided);
    QVERIFY(decided.wait(1000));
    QCOMPARE(watch->outcome(), process::StartWatch::Outcome::Taken);
    QVERIFY(touch(go));
    QTRY_VERIFY_WITH_TIMEOUT(watch->collected(), 10000);
    QVERIFY(gone(pid));
    QCOMPARE(watch->outcome(), process::StartWatch::Outcome::Taken);
    QCOMPARE(decided.size(), 1);
}

// A program that stays open may delete the watch while the started program
// runs on: it is collected all the same when it ends.
void StartWatchTest::deletedWhileRunning()
{
    const pid_t pid = startShell(waitForGo, QFile::encodeName(go));
    QVERIFY(pid > 0);
    auto watch = std::make_unique<process::StartWatch>(pid, 100ms);
    QSignalSpy decided(watch.get(), &process::StartWatch::decided);
    QVERIFY(decided.wait(10000));
    QCOMPARE(watch->outcome(), process::StartWatch::Outcome::Taken);
    watch.reset();
    QVERIFY(!gone(pid));
    QVERIFY(touch(go));
    QTRY_VERIFY_WITH_TIMEOUT(gone(pid), 10000);
}

// Where the program was collected by someone else (here the system, with
// SIGCHLD ignored), how it ended is not known: that is no start that took,
// whether it was gone before the watch began or ended during it.
void StartWatchTest::collectedElsewhere_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("goneFirst");
    QTest::newRow("gone before the watch") << QByteArray("exit 1") << true;
    QTest::newRow("ends during the watch") << QByteArray("/bin/sleep 0.3; exit 1") << false;
}

void StartWatchTest::collectedElsewhere()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, goneFirst);
    ::signal(SIGCHLD, SIG_IGN);
    const auto restore = qScopeGuard([] { ::signal(SIGCHLD, SIG_DFL); });
    const pid_t pid = startShell(script, QFile::encodeName(go));
    QVERIFY(pid > 0);
    if (goneFirst)
        QTRY_VERIFY_WITH_TIMEOUT(gone(pid), 10000);
    process::StartWatch watch(pid, 1500ms);
    QSignalSpy decided(&watch, &process::StartWatch::decided);
    QVERIFY(decided.wait(10000));
    QCOMPARE(watch.outcome(), process::StartWatch::Outcome::EndedUnknown);
    QVERIFY(!watch.taken());
    QVERIFY(watch.collected());
}

// A program still running counts as taken only once the whole watch time has
// passed, never a little before it.
void StartWatchTest::watchLastsItsWholeTime()
{
    const pid_t pid = startShell(waitForGo,
                                 QFile::encodeName(go));
    QVERIFY(pid > 0);
    QElapsedTimer elapsed;
    elapsed.start();
    process::StartWatch watch(pid, 2000ms);
    QSignalSpy decided(&watch, &process::StartWatch::decided);
    QVERIFY(decided.wait(10000));
    QVERIFY2(elapsed.elapsed() >= 2000, qPrintable(u"decided after %1 ms"_s.arg(elapsed.elapsed())));
    QCOMPARE(watch.outcome(), process::StartWatch::Outcome::Taken);
    QVERIFY(touch(go));
    QTRY_VERIFY_WITH_TIMEOUT(watch.collected(), 10000);
}

SUPPORT_GUILESS_TEST_MAIN(StartWatchTest)

#include "tst_startwatch.moc"
