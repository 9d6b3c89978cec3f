// SPDX-License-Identifier: GPL-3.0-or-later
#include <process/startwatch.h>
#include <process/windowsource.h>

#include <fixtures/programs.h>
#include <testcore/testmain.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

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

// Waits for the file named as long as its folder $DIR is there, for the
// tenths of a second given at most: a shell that a failed test leaves
// behind ends on its own.
QByteArray waitFor(const QByteArray &file, int tenths)
{
    return "i=0; while [ ! -e " + file + " ] && [ -d \"$DIR\" ] && [ $i -lt " + QByteArray::number(tenths)
        + " ]; do /bin/sleep 0.1; i=$((i+1)); done; ";
}

// Waits for $GO, 30 s at most.
const QByteArray waitForGo = waitFor("\"$GO\"", 300);

// The test's stand-in for the X display, in a folder: a process shows a
// window while "window.<pid>" lies in the folder, and maps one by making
// "map.<pid>", which the source tells as soon as it sees the file come
// (and at every look), then making "told.<pid>"; "map.<pid>.brief" is a
// window that goes with its process right after its map, before any look
// comes: the source, having told it, waits for the process to end. Nothing
// can be seen when seeing is off, as on the offscreen platform.
class FolderWindows : public process::WindowSource
{
public:
    FolderWindows(QString folder, bool seeing)
        : m_folder(std::move(folder))
        , m_seeing(seeing)
    {
        if (m_seeing) {
            m_watcher.addPath(m_folder);
            QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher, [this] { readMaps(); });
        }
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

    void followMaps(MapListener mapped) override
    {
        m_listener = std::move(mapped);
        readMaps();
    }

    void readMaps() override
    {
        if (!m_seeing || !m_listener)
            return;
        for (const QString &name : QDir(m_folder).entryList({u"map.*"_s}, QDir::Files, QDir::Name)) {
            if (m_told.contains(name))
                continue;
            m_told.insert(name);
            const QStringList parts = name.split(u'.');
            const auto pid = pid_t(parts.value(1).toInt());
            m_listener(pid);
            QFile(m_folder + u"/told."_s + parts.value(1)).open(QIODevice::WriteOnly);
            if (parts.value(2) == u"brief"_s)
                waitForEnd(pid);
        }
    }

private:
    // Until the process has ended (gone, or a zombie), 5 s at most.
    static void waitForEnd(pid_t pid)
    {
        const QDeadlineTimer deadline(5s);
        while (!deadline.hasExpired()) {
            QFile stat(u"/proc/%1/stat"_s.arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return;
            const QByteArray fields = stat.readAll();
            if (fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z")
                return;
            QThread::msleep(5);
        }
    }

    QString m_folder;
    bool m_seeing;
    QFileSystemWatcher m_watcher;
    MapListener m_listener;
    QSet<QString> m_told;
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

// One row's program and its watch, started with the table, before any row
// runs: the rows' watch times pass together, and each row's outcome is
// waited for once. The folder goes last, which ends a shell that waits
// for it.
struct Run
{
    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    QString go = folder->filePath(u"go"_s);
    pid_t pid = 0;
    std::unique_ptr<process::StartWatch> watch;
    std::unique_ptr<QSignalSpy> decided;
    // Past this the watch time is over, with room for a timer's slack.
    QDeadlineTimer watchOver;

    // Whether the watch has decided, waiting up to ten seconds for it.
    bool waitForDecision() const { return !decided->isEmpty() || decided->wait(10000); }
};
using RunPointer = std::shared_ptr<Run>;

} // namespace

Q_DECLARE_METATYPE(process::StartWatch::Outcome)
Q_DECLARE_METATYPE(RunPointer)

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

namespace {

constexpr auto outcomesWatchTime = 1500ms;

// Starts a row of outcomes(): the program, watched for the watch time.
RunPointer startOutcome(const QByteArray &script)
{
    auto run = std::make_shared<Run>();
    if (!run->folder->isValid())
        return run;
    run->pid = startShell(script, QFile::encodeName(run->go));
    if (run->pid <= 0)
        return run;
    run->watchOver = QDeadlineTimer(outcomesWatchTime + 250ms);
    run->watch = std::make_unique<process::StartWatch>(run->pid, outcomesWatchTime);
    run->decided = std::make_unique<QSignalSpy>(run->watch.get(), &process::StartWatch::decided);
    return run;
}

} // namespace

void StartWatchTest::outcomes_data()
{
    // Each row: the program, what the watch decides, the code or signal,
    // and whether that counts as a start that took.
    QTest::addColumn<RunPointer>("run");
    QTest::addColumn<process::StartWatch::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("taken");
    using Outcome = process::StartWatch::Outcome;
    QTest::newRow("ends at once with 0") << startOutcome("exit 0") << Outcome::Exited << 0 << true;
    QTest::newRow("ends at once with 53") << startOutcome("exit 53") << Outcome::Exited << 53 << false;
    QTest::newRow("killed by a signal") << startOutcome("kill -KILL $$") << Outcome::Killed << 9 << false;
    QTest::newRow("keeps running") << startOutcome(waitForGo + "exit 0") << Outcome::Taken << 0 << true;
    QTest::newRow("ends with an error after the watch")
        << startOutcome(waitForGo + "exit 3") << Outcome::Taken << 0 << true;
}

void StartWatchTest::outcomes()
{
    QFETCH(RunPointer, run);
    QFETCH(process::StartWatch::Outcome, outcome);
    QFETCH(int, code);
    QFETCH(bool, taken);
    QVERIFY(run->folder->isValid());
    QVERIFY(run->pid > 0);
    QVERIFY(run->waitForDecision());
    const process::StartWatch &watch = *run->watch;
    QCOMPARE(watch.outcome(), outcome);
    QCOMPARE(outcome == process::StartWatch::Outcome::Killed ? watch.signalNumber() : watch.exitCode(), code);
    QCOMPARE(watch.taken(), taken);

    // Whenever it ends, the program is collected; once the watch time is
    // over too, decided() has still said its word once, and the outcome
    // stands.
    QVERIFY(touch(run->go));
    QTRY_VERIFY_WITH_TIMEOUT(watch.collected(), 10000);
    QVERIFY(gone(run->pid));
    QVERIFY2(!run->decided->wait(int(std::max<qint64>(run->watchOver.remainingTime(), 0))), "decided() again");
    QCOMPARE(watch.outcome(), outcome);
    QCOMPARE(run->decided->size(), 1);
}

namespace {

// Starts a row of windowRules(): the program, watched for 1.5 s, with a
// set-up limit of 4 s, on a display of its folder.
RunPointer startWithWindows(const QByteArray &script, bool seeing, bool settingUpAtStart)
{
    auto run = std::make_shared<Run>();
    if (!run->folder->isValid())
        return run;
    const QDir folder(run->folder->path());
    // Wine's set-up as the system names it: a program named wineboot.exe,
    // and a helper: a program named wineserver.
    if (!QFile::copy(u"/bin/sleep"_s, folder.filePath(u"wineboot.exe"_s))
        || !QFile::copy(u"/bin/sleep"_s, folder.filePath(u"wineserver"_s)))
        return run;
    // A window shown for a moment: mapped, and gone with its process 50 ms
    // after the map was heard of.
    const QByteArray flash = ": >\"$DIR/map.$$.brief\"; " + waitFor("\"$DIR/told.$$\"", 50) + "/bin/sleep 0.05; exit 3\n";
    // A window that stays: mapped and shown, and, once the map was heard
    // of, "shown" made; until the test's word.
    const QByteArray show = ": >\"$DIR/map.$$\"; : >\"$DIR/window.$$\"; " + waitFor("\"$DIR/told.$$\"", 50)
        + ": >\"$DIR/shown\"; " + waitForGo + "\n";
    if (!fixtures::writeFile(QFile::encodeName(folder.filePath(u"flash.sh"_s)), flash, 0644)
        || !fixtures::writeFile(QFile::encodeName(folder.filePath(u"show.sh"_s)), show, 0644))
        return run;
    run->pid = startShell(script, QFile::encodeName(run->go));
    if (run->pid <= 0)
        return run;
    process::StartWatch::Sight sight;
    sight.windows = std::make_shared<FolderWindows>(run->folder->path(), seeing);
    sight.roleOf = roleOf;
    sight.settingUpAtStart = settingUpAtStart;
    sight.setupLimit = 4000ms;
    run->watch = std::make_unique<process::StartWatch>(run->pid, 1500ms, std::move(sight));
    run->decided = std::make_unique<QSignalSpy>(run->watch.get(), &process::StartWatch::decided);
    return run;
}

} // namespace

void StartWatchTest::windowRules_data()
{
    // Each row: the program, whether the watch can see windows at all,
    // whether Wine's prefix is to be set up first, and then what the watch
    // decides, the exit code, whether the start took and whether it took
    // by a window. The watch time is 1.5 s, the set-up limit 4 s.
    QTest::addColumn<RunPointer>("run");
    QTest::addColumn<process::StartWatch::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("byWindow");
    const QByteArray show = ": >\"$DIR/map.$$\"; : >\"$DIR/window.$$\"; ";
    // Wine's set-up: a process named as Wine's, in the session but in a
    // process group of its own, as Wine starts it, with a window, for the
    // seconds given.
    const QByteArray wineSetUp = "/usr/bin/perl -e 'setpgrp(0, 0); exec @ARGV' \"$DIR/wineboot.exe\" 2.5 & "
                                 "setup=$!; : >\"$DIR/map.$setup\"; : >\"$DIR/window.$setup\"; wait $setup; ";
    using Outcome = process::StartWatch::Outcome;
    const auto row = [](const char *name, const QByteArray &script, bool seeing, bool settingUpAtStart) -> QTestData & {
        return QTest::newRow(name) << startWithWindows(script, seeing, settingUpAtStart);
    };
    row("window shown", "/bin/sleep 0.3; " + show + waitForGo, true, false) << Outcome::Taken << 0 << true << true;
    row("window of a program it started", "/bin/sh -c '/bin/sleep 0.3; " + show + waitForGo + "' & " + waitForGo,
        true, false)
        << Outcome::Taken << 0 << true << true;
    // A program it started shows its window for a moment and is gone by the
    // next look; then the program fails.
    row("window of a program it started, shown for a moment", "/bin/sh \"$DIR/flash.sh\"; exit 1", true, false)
        << Outcome::Taken << 0 << true << true;
    // The program's grandchild, in a session of its own, shows its window;
    // then the program fails.
    row("window of a grandchild in a session of its own",
        "/bin/sh -c 'setsid /bin/sh \"$DIR/show.sh\" & wait' & " + waitFor("\"$DIR/shown\"", 100) + "exit 1", true,
        false)
        << Outcome::Taken << 0 << true << true;
    row("ends with 0 before a window", "exit 0", true, false) << Outcome::Exited << 0 << true << false;
    row("ends with 3 before a window", "/bin/sleep 0.3; exit 3", true, false) << Outcome::Exited << 3 << false << false;
    row("ends with 3 after its window", show + "/bin/sleep 0.5; exit 3", true, false)
        << Outcome::Taken << 0 << true << true;
    // Shown for a moment between two looks, gone again with the program's
    // end.
    row("ends with 3 just after a window shown for a moment",
        show + "/bin/sleep 0.03; rm \"$DIR/window.$$\"; exit 3", true, false)
        << Outcome::Taken << 0 << true << true;
    row("no window at all", waitForGo, true, false) << Outcome::Taken << 0 << true << false;
    // Another client's window (the first process's, which is no one's child)
    // is not the program's.
    row("another client's window is not the program's",
        ": >\"$DIR/map.1\"; : >\"$DIR/window.1\"; /bin/sleep 0.3; exit 3", true, false)
        << Outcome::Exited << 3 << false << false;
    row("Wine's set-up window is not the program's", wineSetUp + "/bin/sleep 0.3; " + show + waitForGo, true, false)
        << Outcome::Taken << 0 << true << true;
    row("a helper's window is not the program's",
        "\"$DIR/wineserver\" 2 & : >\"$DIR/map.$!\"; : >\"$DIR/window.$!\"; /bin/sleep 0.3; exit 3", true, false)
        << Outcome::Exited << 3 << false << false;
    row("Wine's set-up, then the program fails", wineSetUp + "exit 53", true, false)
        << Outcome::Exited << 53 << false << false;
    row("no Wine prefix yet, the window comes late", "/bin/sleep 2.2; " + show + waitForGo, true, true)
        << Outcome::Taken << 0 << true << true;
    row("no Wine prefix yet, no window ever", waitForGo, true, true) << Outcome::Taken << 0 << true << false;
    // Where no window can be seen, the watch time decides as it did.
    row("windows unseen, ends with 3 after its window", show + "/bin/sleep 0.5; exit 3", false, false)
        << Outcome::Exited << 3 << false << false;
    row("windows unseen, no Wine prefix yet", "/bin/sleep 2.2; " + show + waitForGo, false, true)
        << Outcome::Taken << 0 << true << false;
}

// When a start counts as taken where windows can be seen: as soon as the
// program, or a program it started, shows one, or when it ends with 0, or
// after the watch time when it shows none; an end with another code before
// its window is a failed start, one after it is the program's own business.
// Wine's set-up of its prefix is waited for, up to the set-up limit.
void StartWatchTest::windowRules()
{
    QFETCH(RunPointer, run);
    QFETCH(process::StartWatch::Outcome, outcome);
    QFETCH(int, code);
    QFETCH(bool, taken);
    QFETCH(bool, byWindow);
    QVERIFY(run->folder->isValid());
    QVERIFY(run->pid > 0);
    QVERIFY(run->waitForDecision());
    const process::StartWatch &watch = *run->watch;
    QCOMPARE(watch.outcome(), outcome);
    QCOMPARE(watch.exitCode(), code);
    QCOMPARE(watch.taken(), taken);
    QCOMPARE(watch.windowShown(), byWindow);

    QVERIFY(touch(run->go));
    QTRY_VERIFY_WITH_TIMEOUT(watch.collected(), 10000);
    QCOMPARE(run->decided->size(), 1);
}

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
