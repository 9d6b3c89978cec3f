// SPDX-License-Identifier: GPL-3.0-or-later
// What a started program gets of this process, when spawnDetached returns,
// and how a start that fails is told: the errno with the call that failed.
#include <process/childdefaults.h>
#include <process/ownprocess.h>
#include <process/spawn.h>

#include <fixtures/childprocess.h>
#include <fixtures/programs.h>
#include <testcore/testmain.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char **environ;

namespace {

// Where set, the program the next pipe this process makes is handed to at
// once, as a program another thread of this process starts at that moment
// (QProcess, a library): its pid, once started.
const char *startOnNextPipe = nullptr;
pid_t startedOnPipe = 0;

} // namespace

// Every pipe this process makes goes through here, the layer's included.
extern "C" __attribute__((no_sanitize("address", "undefined"))) int pipe2(int fds[2], int flags) noexcept
{
    const int result = int(::syscall(SYS_pipe2, fds, flags));
    if (result == 0 && startOnNextPipe) {
        // It runs until the test kills it.
        char *const argv[] = {const_cast<char *>(startOnNextPipe), const_cast<char *>("-c"),
                              const_cast<char *>("exec sleep 60"), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, startOnNextPipe, nullptr, nullptr, argv, environ) == 0)
            startedOnPipe = pid;
        startOnNextPipe = nullptr;
    }
    return result;
}

class SpawnTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void onlyStandardDescriptorsReachProgram();
    void returnsOnceProgramRuns();
    void otherProgramStartedMeanwhileHoldsNothing();
    void failedCallNamed_data();
    void failedCallNamed();

private:
    // Starts /bin/sh with the commands; returns its pid (0: not started).
    pid_t startShell(const QByteArray &commands, process::SpawnOptions options = {});

    QByteArray base;
    std::unique_ptr<QTemporaryDir> root;
};

void SpawnTest::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    base = QFile::encodeName(root->path()) + '/';
}

void SpawnTest::cleanup()
{
    process::setChildDefaults({});
    root.reset();
}

pid_t SpawnTest::startShell(const QByteArray &commands, process::SpawnOptions options)
{
    pid_t pid = 0;
    const char *call = nullptr;
    const int error = process::spawnDetached({"/bin/sh", "-c", commands}, &pid, std::move(options), &call);
    [&] { QVERIFY2(error == 0, (QByteArray(call) + ": " + std::strerror(error)).constData()); }();
    return error == 0 ? pid : 0;
}

// The program gets the standard three descriptors and none other: not the
// start's report pipe, not the process's reserve, not one that a library
// opened without close-on-exec.
void SpawnTest::onlyStandardDescriptorsReachProgram()
{
    SUPPORT_IN_OWN_PROCESS(); // the reserve stays for the process's life
    QVERIFY(process::prepareProcess());
    const int leaked = ::open("/dev/null", O_RDONLY);
    QVERIFY(leaked > STDERR_FILENO);
    const auto closeLeaked = qScopeGuard([leaked] { ::close(leaked); });
    // The descriptors of the program (which opens none of its own for
    // long), as this process sees them.
    const pid_t pid = startShell("exec sleep 60");
    QVERIFY(pid != 0);
    const auto collect = qScopeGuard([pid] {
        ::kill(-pid, SIGKILL);
        collectChild(pid);
    });
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList standard{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    QStringList seen;
    // The program's loader opens its libraries for a moment as it starts
    // (on descriptor 3): the descriptors are looked at until they are the
    // standard three, which one that reached the program never lets them be.
    bool standardOnly = false;
    const auto standardOnlySeen = [&] {
        seen = descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System, QDir::Name);
        standardOnly = standardOnly || seen == standard;
        return standardOnly;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(standardOnlySeen(),
                              qPrintable(QStringLiteral("the program's descriptors: ") + seen.join(QLatin1Char(' '))),
                              5000);
}

// Once spawnDetached returns, the child runs the program: its exec is done.
// Several starts, as the child may get ahead of this process by chance.
void SpawnTest::returnsOnceProgramRuns()
{
    for (int i = 0; i < 10; ++i) {
        const pid_t pid = startShell("sleep 60; exit");
        QVERIFY(pid != 0);
        const auto collect = qScopeGuard([pid] {
            ::kill(-pid, SIGKILL);
            collectChild(pid);
        });
        char program[4096];
        const ssize_t length = ::readlink(QByteArray("/proc/" + QByteArray::number(pid) + "/exe").constData(), program,
                                          sizeof program);
        QVERIFY(length > 0);
        QCOMPARE(QFileInfo(QFile::decodeName(QByteArray(program, length))).canonicalFilePath(),
                 QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath());
    }
}

// A program that another thread starts while a start is under way (here:
// the moment its report pipe is made) holds none of its descriptors: the
// start returns once its own program runs, not when that other one ends.
void SpawnTest::otherProgramStartedMeanwhileHoldsNothing()
{
    startedOnPipe = 0;
    auto start = std::async(std::launch::async, [] {
        pid_t pid = 0;
        startOnNextPipe = "/bin/sh";
        const int error = process::spawnDetached({"/bin/sh", "-c", "exec sleep 60"}, &pid);
        return std::make_pair(error, pid);
    });
    const bool returned = start.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const pid_t other = startedOnPipe;
    if (other > 0) {
        ::kill(other, SIGKILL);
        collectChild(other);
    }
    const auto [error, pid] = start.get();
    if (pid > 0) {
        ::kill(-pid, SIGKILL);
        collectChild(pid);
    }
    QVERIFY2(other > 0, "the other program did not start");
    QVERIFY2(returned, "the start waited for a program that another thread started meanwhile");
    QCOMPARE(error, 0);
}

// A start that fails names the call that failed, as the child reports it.
void SpawnTest::failedCallNamed_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<int>("errorOutput");
    QTest::addColumn<bool>("limitTooHigh");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("call");
    QTest::newRow("no such program") << QByteArray("/nonexistent/drill.exe") << -1 << false << ENOENT
                                     << QByteArray("execve");
    QTest::newRow("a text without its run bit") << QByteArray("text") << -1 << false << EACCES
                                                << QByteArray("execve");
    QTest::newRow("standard error not open") << QByteArray("/bin/true") << 1000 << false << EBADF
                                             << QByteArray("dup2");
    QTest::newRow("descriptor limit above the hard one") << QByteArray("/bin/true") << -1 << true << EINVAL
                                                         << QByteArray("setrlimit");
}

void SpawnTest::failedCallNamed()
{
    QFETCH(QByteArray, program);
    QFETCH(int, errorOutput);
    QFETCH(bool, limitTooHigh);
    QFETCH(int, error);
    QFETCH(QByteArray, call);
    if (!program.startsWith('/')) {
        program = base + program;
        QVERIFY(fixtures::writeFile(program, "a plain text\n", 0644));
    }
    QVERIFY(::fcntl(1000, F_GETFD) < 0);
    if (limitTooHigh) {
        rlimit limit{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        if (limit.rlim_max == RLIM_INFINITY)
            QSKIP("no hard descriptor limit to go above");
        process::ChildDefaults defaults;
        defaults.descriptorLimit = limit.rlim_max + 1;
        process::setChildDefaults(defaults);
    }
    process::SpawnOptions options;
    options.errorOutput = errorOutput;
    pid_t pid = 0;
    const char *failed = nullptr;
    QCOMPARE(process::spawnDetached({program}, &pid, options, &failed), error);
    QCOMPARE(pid, pid_t(0));
    QCOMPARE(QByteArray(failed), call);
    // The child that failed is collected already.
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), pid_t(-1));
    QCOMPARE(errno, ECHILD);
}

SUPPORT_GUILESS_TEST_MAIN(SpawnTest)

#include "tst_spawn.moc"
