// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/startwatch.h>

#include <support/testmain.h>

#include <QDeadlineTimer>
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

// Starts "sh -c script" as a child of this process, with $GO naming a file
// the script may wait for (as long as its folder is there); 0 when it could
// not be started.
pid_t startShell(const QByteArray &script, const QByteArray &go)
{
    qputenv("GO", go);
    QByteArray shell("/bin/sh"), dashC("-c"), body(script);
    char *argv[] = {shell.data(), dashC.data(), body.data(), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0 ? pid : 0;
}

// Waits for $GO as long as its folder is there, 30 s at most: a shell that
// a failed test leaves behind ends on its own.
const QByteArray waitForGo =
    "i=0; while [ ! -e \"$GO\" ] && [ -d \"${GO%/*}\" ] && [ $i -lt 600 ]; do /bin/sleep 0.05; i=$((i+1)); done; ";

// Whether the process is gone, zombie included.
bool gone(pid_t pid)
{
    return !QFile::exists(u"/proc/"_s + QString::number(pid));
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

Q_DECLARE_METATYPE(vcl::StartWatch::Outcome)

// How the first moments of a started program are told apart, and that the
// program is collected whenever it ends.
class StartWatchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void outcomes_data();
    void outcomes();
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
    QTest::addColumn<vcl::StartWatch::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("taken");
    QTest::newRow("ends at once with 0") << QByteArray("exit 0") << vcl::StartWatch::Outcome::Exited << 0 << true;
    QTest::newRow("ends at once with 53") << QByteArray("exit 53") << vcl::StartWatch::Outcome::Exited << 53 << false;
    QTest::newRow("killed by a signal") << QByteArray("kill -KILL $$") << vcl::StartWatch::Outcome::Killed << 9 << false;
    QTest::newRow("keeps running") << waitForGo + "exit 0" << vcl::StartWatch::Outcome::Taken << 0 << true;
    QTest::newRow("ends with an error after the watch")
        << waitForGo + "exit 3" << vcl::StartWatch::Outcome::Taken << 0 << true;
}

void StartWatchTest::outcomes()
{
    QFETCH(QByteArray, script);
    QFETCH(vcl::StartWatch::Outcome, outcome);
    QFETCH(int, code);
    QFETCH(bool, taken);
    const pid_t pid = startShell(script, QFile::encodeName(go));
    QVERIFY(pid > 0);
    constexpr auto watchTime = 1500ms;
    // Past this the watch time is over, with room for a timer's slack.
    const QDeadlineTimer watchOver(watchTime + 250ms);
    vcl::StartWatch watch(pid, watchTime);
    QSignalSpy decided(&watch, &vcl::StartWatch::decided);
    QVERIFY(!watch.isDecided());
    QVERIFY(decided.wait(10000));
    QCOMPARE(watch.outcome(), outcome);
    QCOMPARE(outcome == vcl::StartWatch::Outcome::Killed ? watch.signalNumber() : watch.exitCode(), code);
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
    auto watch = std::make_unique<vcl::StartWatch>(pid, 1500ms);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &original) == 0);

    QSignalSpy decided(watch.get(), &vcl::StartWatch::decided);
    QVERIFY(decided.wait(1000));
    QCOMPARE(watch->outcome(), vcl::StartWatch::Outcome::Taken);
    QVERIFY(touch(go));
    QTRY_VERIFY_WITH_TIMEOUT(watch->collected(), 10000);
    QVERIFY(gone(pid));
    QCOMPARE(watch->outcome(), vcl::StartWatch::Outcome::Taken);
    QCOMPARE(decided.size(), 1);
}

// A program that stays open may delete the watch while the started program
// runs on: it is collected all the same when it ends.
void StartWatchTest::deletedWhileRunning()
{
    const pid_t pid = startShell(waitForGo, QFile::encodeName(go));
    QVERIFY(pid > 0);
    auto watch = std::make_unique<vcl::StartWatch>(pid, 100ms);
    QSignalSpy decided(watch.get(), &vcl::StartWatch::decided);
    QVERIFY(decided.wait(10000));
    QCOMPARE(watch->outcome(), vcl::StartWatch::Outcome::Taken);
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
    vcl::StartWatch watch(pid, 1500ms);
    QSignalSpy decided(&watch, &vcl::StartWatch::decided);
    QVERIFY(decided.wait(10000));
    QCOMPARE(watch.outcome(), vcl::StartWatch::Outcome::EndedUnknown);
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
    vcl::StartWatch watch(pid, 2000ms);
    QSignalSpy decided(&watch, &vcl::StartWatch::decided);
    QVERIFY(decided.wait(10000));
    QVERIFY2(elapsed.elapsed() >= 2000, qPrintable(u"decided after %1 ms"_s.arg(elapsed.elapsed())));
    QCOMPARE(watch.outcome(), vcl::StartWatch::Outcome::Taken);
    QVERIFY(touch(go));
    QTRY_VERIFY_WITH_TIMEOUT(watch.collected(), 10000);
}

SUPPORT_GUILESS_TEST_MAIN(StartWatchTest)

#include "tst_startwatch.moc"
