// SPDX-License-Identifier: GPL-3.0-or-later
// What a program started from a desktop program gets back of what the
// desktop program's start-up changed for itself alone.
#include <process/spawn.h>
#include <process/ownprocess.h>

#include <fixtures/childprocess.h>
#include <fixtures/programs.h>
#include <testcore/testmain.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using fixtures::writeFile;

namespace {

// This process's pid while its own changes of a limit are counted (0: none
// are), and their count; read and written atomically.
pid_t countedProcess = 0;
int ownLimitChanges = 0;

} // namespace

// Every change of a limit goes through here, for the test's own code, the
// layer's and the sanitizers' alike: a change that this process makes for
// itself is counted, a started child's after the fork is its own. The
// sanitizers call it before they are ready to check anything.
extern "C" __attribute__((no_sanitize("address", "undefined"))) int
setrlimit(__rlimit_resource_t resource, const struct rlimit *limit) noexcept
{
    const pid_t counted = __atomic_load_n(&countedProcess, __ATOMIC_SEQ_CST);
    if (counted != 0 && ::getpid() == counted)
        __atomic_add_fetch(&ownLimitChanges, 1, __ATOMIC_SEQ_CST);
    return int(::syscall(SYS_prlimit64, 0, int(resource), limit, nullptr));
}

class ChildStartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void startedProgramGetsBackWhatLauncherChanged();
    void startedProgramGetsUsersPlatform_data();
    void startedProgramGetsUsersPlatform();

private:
    void startRecordingStandIn(const QByteArray &commands, QByteArray &recorded);

    QByteArray base;
    std::unique_ptr<QTemporaryDir> root;
};

void ChildStartTest::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    base = QFile::encodeName(root->path()) + '/';
}

void ChildStartTest::cleanup()
{
    qunsetenv("CHILD_RECORD");
    root.reset();
}

// Starts a stand-in program that runs the shell commands given
// and sets recorded to what they wrote on their standard output, once they
// have ended.
void ChildStartTest::startRecordingStandIn(const QByteArray &commands, QByteArray &recorded)
{
    const QByteArray bin = base + "bin", record = base + "record";
    QVERIFY(::mkdir(bin.constData(), 0755) == 0);
    QVERIFY(writeFile(bin + "/drill.exe",
                      "#!/bin/sh\n{\n" + commands + "echo end\n} >\"$CHILD_RECORD\"\n", 0755));
    qputenv("CHILD_RECORD", record);
    __atomic_store_n(&ownLimitChanges, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&countedProcess, ::getpid(), __ATOMIC_SEQ_CST);
    pid_t pid = 0;
    const int error = process::spawnDetached({bin + "/drill.exe"}, &pid);
    __atomic_store_n(&countedProcess, 0, __ATOMIC_SEQ_CST);
    QCOMPARE(error, 0);
    COLLECT_CHILD(pid);
    // The child alone gets a limit back: this process's own never changes
    // around the start, not even for a moment, while its other threads run.
    QCOMPARE(__atomic_load_n(&ownLimitChanges, __ATOMIC_SEQ_CST), 0);
    const auto read = [&record] {
        QFile file(QFile::decodeName(record));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(read().endsWith("end\n"), 10000);
    recorded = read().chopped(4);
}

// The launcher's start-up ignores the file-size signal, raises its soft
// descriptor limit and switches Qt's shared-memory images off for itself; a
// started program gets the defaults back. Whatever the launcher's parent left
// (SIGCHLD and others ignored, signals blocked), the start-up puts SIGCHLD
// back to its default, and a started program gets every signal at its
// default and none blocked, in a session of its own, so that it outlives the
// launcher's terminal. (Last: it changes this process.)
void ChildStartTest::startedProgramGetsBackWhatLauncherChanged()
{
    // Signals up to the last real-time one, ignored and blocked.
    const int ignored[] = {SIGHUP, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX - 1, SIGRTMAX};
    ::signal(SIGCHLD, SIG_IGN);
    for (int signal : ignored)
        ::signal(signal, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGRTMIN);
    sigaddset(&blocked, SIGRTMAX);
    QVERIFY(::sigprocmask(SIG_BLOCK, &blocked, nullptr) == 0);
    const auto unblock = qScopeGuard([&blocked, &ignored] {
        ::sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
        for (int signal : ignored)
            ::signal(signal, SIG_DFL);
    });
    rlimit limit{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= 512)
        QSKIP("the hard descriptor limit leaves no room to raise the soft one");
    limit.rlim_cur = 512;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    qunsetenv("QT_XCB_NO_MITSHM");
    QVERIFY(process::prepareProcess());
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
    QVERIFY(limit.rlim_cur > 512);
    QVERIFY(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
    struct sigaction childSignal {};
    QVERIFY(::sigaction(SIGCHLD, nullptr, &childSignal) == 0);
    QVERIFY(childSignal.sa_handler == SIG_DFL);

    QByteArray recorded;
    startRecordingStandIn("while read key value; do case $key in SigIgn:) ignored=$value;; SigBlk:) blocked=$value;; "
                          "esac; done </proc/$$/status\n"
                          "read -r pid name state ppid group session rest </proc/$$/stat\n"
                          "echo $ignored $blocked; ulimit -Sn; echo \"${QT_XCB_NO_MITSHM-unset}\"\n"
                          "[ \"$session\" = $$ ] && echo own session || echo session $session\n",
                          recorded);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(recorded, QByteArray("0000000000000000 0000000000000000\n512\nunset\nown session\n"));
    // The launcher itself keeps its raised limit.
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
    QVERIFY(limit.rlim_cur > 512);
}

// The platform the start-up chose for the launcher alone (X, where the
// user has set none) is not passed on: a started program chooses its own. The
// user's own setting stays, for the launcher and the started program.
void ChildStartTest::startedProgramGetsUsersPlatform_data()
{
    QTest::addColumn<QByteArray>("users");
    QTest::addColumn<QByteArray>("launchers");
    QTest::addColumn<QByteArray>("started");
    QTest::newRow("not set") << QByteArray() << QByteArray("xcb") << QByteArray("unset");
    QTest::newRow("empty") << QByteArray("") << QByteArray("xcb") << QByteArray("unset");
    QTest::newRow("the user's") << QByteArray("wayland") << QByteArray("wayland") << QByteArray("wayland");
}

void ChildStartTest::startedProgramGetsUsersPlatform()
{
    QFETCH(QByteArray, users);
    QFETCH(QByteArray, launchers);
    QFETCH(QByteArray, started);
    // The platform chosen is for the whole process.
    SUPPORT_IN_OWN_PROCESS();
    if (users.isNull())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", users);
    process::choosePlatform("xcb");
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), launchers);

    QByteArray recorded;
    startRecordingStandIn("echo \"${QT_QPA_PLATFORM-unset}\"\n", recorded);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(recorded, started + "\n");
}

SUPPORT_GUILESS_TEST_MAIN(ChildStartTest)

#include "tst_childstart.moc"
