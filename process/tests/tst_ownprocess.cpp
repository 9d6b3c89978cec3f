// SPDX-License-Identifier: GPL-3.0-or-later
#include <process/childdefaults.h>
#include <process/ownprocess.h>
#include <fixtures/childprocess.h>

#include <testcore/testmain.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>

namespace {

// The lowest descriptor number not in use: under a limit of that number the
// process can open nothing more.
int lowestFreeDescriptor()
{
    const int fd = ::dup(0);
    ::close(fd);
    return fd;
}

bool setLimit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    return ::setrlimit(resource, &limit) == 0;
}

constexpr int childSetupFailed = 254;

// A user id from 64000 on that no process runs as (real, effective, saved or
// file-system id, as /proc tells them), so that the limit of processes, which
// counts the user's, leaves room for exactly what the test gives; 0 when
// there is none.
uid_t idleUser()
{
    QSet<uid_t> busy;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (!line.startsWith("Uid:"))
                continue;
            for (const QByteArray &id : line.mid(4).simplified().split(' '))
                busy.insert(uid_t(id.toUInt()));
        }
    }
    for (uid_t uid = 64000; uid < 65000; ++uid) {
        if (!busy.contains(uid))
            return uid;
    }
    return 0;
}

} // namespace

// Each step runs in a child process: they change the whole process.
class ProcessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeOverFileSizeLimitFails();
    void softDescriptorLimitRaised();
    void tooFewDescriptorsRefused();
    void reserveFreedForErrorBox();
    void reserveCloseOnExec();
    void brokenStandardError_data();
    void brokenStandardError();
    void noSharedMemoryImages_data();
    void noSharedMemoryImages();
    void addressSpaceLimit_data();
    void addressSpaceLimit();
    void threadLimit_data();
    void threadLimit();
    void sessionBus_data();
    void sessionBus();
};

// Over the file-size limit a write fails with EFBIG, to be reported, instead
// of the signal ending the process.
void ProcessTest::writeOverFileSizeLimitFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("1.txt")));
    const ChildResult result = inChild([&] {
        if (!process::prepareProcess() || !setLimit(RLIMIT_FSIZE, 1, 1))
            return childSays(childSetupFailed, "no file size limit of 1 byte");
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (::write(fd, "4\r\n", 3) != 1)
            return childSays(1, "the first write was not cut at the limit");
        return ::write(fd, "\r\n", 2) < 0 && errno == EFBIG ? 0 : childSays(2, "a write past the limit did not fail with EFBIG");
    });
    CHILD_COMPARE(result, 0);
}

void ProcessTest::softDescriptorLimitRaised()
{
    const ChildResult result = inChild([] {
        if (!setLimit(RLIMIT_NOFILE, 100, 300) || !process::prepareProcess())
            return childSays(childSetupFailed, "no descriptor limit 100/300, or the process not prepared");
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        return limit.rlim_cur == 300 ? 0 : childSays(1, "the soft limit was not raised to the hard one");
    });
    CHILD_COMPARE(result, 0);
}

// Too tight a hard limit: the program is told to end before it starts the
// windowing system.
void ProcessTest::tooFewDescriptorsRefused()
{
    const ChildResult result = inChild([] {
        const rlim_t tight = rlim_t(lowestFreeDescriptor() + process::descriptorsNeeded - 1);
        if (!setLimit(RLIMIT_NOFILE, tight, tight))
            return childSays(childSetupFailed, "no tight descriptor limit");
        return process::prepareProcess() ? childSays(1, "the start was not refused") : 0;
    });
    CHILD_COMPARE(result, 0);
}

// The reserve holds low descriptor numbers: released, it makes room under
// any limit the process is given later, also one below its other
// descriptors.
void ProcessTest::reserveFreedForErrorBox()
{
    const ChildResult result = inChild([] {
        if (!process::prepareProcess())
            return childSays(childSetupFailed, "the process not prepared");
        const int afterReserve = lowestFreeDescriptor();
        for (int i = 0; i < 8; ++i)
            (void)!::dup(0);
        if (!setLimit(RLIMIT_NOFILE, rlim_t(afterReserve), rlim_t(afterReserve)))
            return childSays(childSetupFailed, "no descriptor limit at the reserve's end");
        if (::open("/dev/null", O_RDONLY) >= 0 || errno != EMFILE)
            return childSays(1, "a descriptor could be opened at the limit");
        process::releaseDescriptorReserve();
        int opened = 0;
        while (opened < process::descriptorReserve && ::open("/dev/null", O_RDONLY) >= 0)
            ++opened;
        return opened == process::descriptorReserve ? 0 : childSays(2, "the released reserve did not make room for as many descriptors");
    });
    CHILD_COMPARE(result, 0);
}

// The reserve is close-on-exec, as every descriptor this process opens: a
// program started by any means gets none of it.
void ProcessTest::reserveCloseOnExec()
{
    const ChildResult result = inChild([] {
        const auto openNow = [] {
            QSet<int> open;
            for (int fd = 0; fd < 1024; ++fd) {
                if (::fcntl(fd, F_GETFD) >= 0)
                    open.insert(fd);
            }
            return open;
        };
        const QSet<int> before = openNow();
        if (!process::prepareProcess())
            return childSays(childSetupFailed, "the process not prepared");
        const QSet<int> opened = openNow() - before;
        if (opened.size() < process::descriptorReserve)
            return childSays(childSetupFailed, "no reserve taken");
        for (int fd : opened) {
            if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC))
                return childSays(1, "a reserve descriptor is not close-on-exec");
        }
        return 0;
    });
    CHILD_COMPARE(result, 0);
}

// A standard error that is a pipe whose reader has gone fails a write with
// EPIPE rather than ending the process; one that the parent closed is
// /dev/null, so that no descriptor opened later takes its number.
void ProcessTest::brokenStandardError_data()
{
    QTest::addColumn<bool>("closed"); // closed, or a pipe nobody reads
    QTest::newRow("a pipe nobody reads") << false;
    QTest::newRow("closed") << true;
}

void ProcessTest::brokenStandardError()
{
    QFETCH(bool, closed);
    const ChildResult result = inChild([closed] {
        if (closed) {
            ::close(STDERR_FILENO);
        } else {
            int pipe[2];
            if (::pipe(pipe) != 0 || ::dup2(pipe[1], STDERR_FILENO) < 0)
                return childSays(childSetupFailed, "no pipe for standard error");
            ::close(pipe[0]);
            ::close(pipe[1]);
        }
        if (!process::prepareProcess())
            return childSays(childSetupFailed, "the process not prepared");
        if (closed) {
            const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (next == STDERR_FILENO)
                return childSays(1, "a later descriptor took standard error's number");
            return ::write(STDERR_FILENO, "-", 1) == 1 ? 0 : childSays(2, "standard error is not /dev/null");
        }
        return ::write(STDERR_FILENO, "-", 1) < 0 && errno == EPIPE ? 0 : childSays(3, "the write did not fail with EPIPE");
    });
    CHILD_COMPARE(result, 0);
}

// Qt's X11 plugin is told to draw without shared-memory images; a value the
// user set stays as it is. The child starts from the environment the row
// names, whatever the test's own environment holds.
void ProcessTest::noSharedMemoryImages_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("not set") << QByteArray() << QByteArray("1");
    QTest::newRow("set by the user") << QByteArray("0") << QByteArray("0");
}

void ProcessTest::noSharedMemoryImages()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const ChildResult result = inChild([&] {
        if (before.isNull() ? ::unsetenv("QT_XCB_NO_MITSHM") != 0 : ::setenv("QT_XCB_NO_MITSHM", before, 1) != 0)
            return childSays(childSetupFailed, "QT_XCB_NO_MITSHM could not be set");
        if (!process::prepareProcess())
            return childSays(childSetupFailed, "the process not prepared");
        const char *value = std::getenv("QT_XCB_NO_MITSHM");
        return value && after == value ? 0 : childSays(1, "QT_XCB_NO_MITSHM is not as expected");
    });
    CHILD_COMPARE(result, 0);
}

// Address space this process maps now, in bytes.
rlim_t mappedNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').constFirst().toULongLong()) << 10;
    }
    return 0;
}

// Below the room the program needs besides what it has mapped (the
// headroom and a stack of the threads' size for each of Qt's threads), the
// start is refused; with the room, or with no limit, it goes on. Stacks of
// 64 MiB (ulimit -s 65536) take far more than the headroom.
void ProcessTest::addressSpaceLimit_data()
{
    QTest::addColumn<int>("stackMiB"); // the threads' stack; 0: as it is
    QTest::addColumn<qint64>("roomMiB"); // -1: no limit
    QTest::addColumn<bool>("suffices");
    const qint64 need = process::addressSpaceNeededMiB();
    const qint64 needWithBigStacks = process::addressSpaceHeadroomMiB + process::threadsNeeded * 64;
    QTest::newRow("no limit") << 0 << qint64(-1) << true;
    QTest::newRow("ample") << 0 << need * 4 << true;
    QTest::newRow("just enough") << 0 << need + 8 << true;
    QTest::newRow("too little") << 0 << need - 8 << false;
    QTest::newRow("none") << 0 << qint64(0) << false;
    QTest::newRow("64 MiB stacks, just enough") << 64 << needWithBigStacks + 8 << true;
    QTest::newRow("64 MiB stacks, room for the headroom alone")
        << 64 << qint64(process::addressSpaceHeadroomMiB + 8) << false;
}

void ProcessTest::addressSpaceLimit()
{
    QFETCH(int, stackMiB);
    QFETCH(qint64, roomMiB);
    QFETCH(bool, suffices);
    const ChildResult result = inChild([stackMiB, roomMiB] {
        if (stackMiB > 0) {
            // What the C library gives every thread under that stack limit.
            pthread_attr_t attributes;
            if (pthread_attr_init(&attributes) != 0
                || pthread_attr_setstacksize(&attributes, std::size_t(stackMiB) << 20) != 0
                || pthread_setattr_default_np(&attributes) != 0)
                return childSays(childSetupFailed, "no default stack size");
            pthread_attr_destroy(&attributes);
        }
        if (roomMiB >= 0) {
            const rlim_t limit = mappedNow() + (rlim_t(roomMiB) << 20);
            if (mappedNow() == 0 || !setLimit(RLIMIT_AS, limit, limit))
                return childSays(childSetupFailed, "no address space limit");
        }
        const bool suffices = process::addressSpaceSuffices();
        // Where the room suffices, the threads can start besides each other.
        if (suffices && !process::threadsCanStart())
            return childSays(2, "the room suffices, yet the threads cannot start");
        return suffices ? childSays(1, "the address space suffices")
                        : childSays(0, "the address space does not suffice");
    });
    CHILD_COMPARE(result, suffices ? 1 : 0);
}

// Under a limit of processes and threads that leaves room for fewer than
// threadsNeeded more threads, the threads cannot start, and the trial leaves
// none of its own running. The limit counts all the user's processes: the
// child runs as a user that runs nothing else, which takes root.
void ProcessTest::threadLimit_data()
{
    QTest::addColumn<int>("room"); // threads the limit leaves room for; -1: no limit
    QTest::addColumn<bool>("canStart");
    QTest::newRow("no limit") << -1 << true;
    QTest::newRow("just enough") << process::threadsNeeded << true;
    QTest::newRow("one too few") << process::threadsNeeded - 1 << false;
    QTest::newRow("none") << 0 << false;
}

void ProcessTest::threadLimit()
{
    QFETCH(int, room);
    QFETCH(bool, canStart);
    if (room >= 0 && ::geteuid() != 0)
        QSKIP("a user that runs nothing else takes root");
    const uid_t idle = idleUser();
    QVERIFY2(idle != 0, "every user id from 64000 to 64999 runs a process");
    const ChildResult result = inChild([room, idle] {
        if (room >= 0) {
            if (::setresgid(idle, idle, idle) != 0 || ::setresuid(idle, idle, idle) != 0)
                return childSays(childSetupFailed, "could not run as the idle user");
            // This process, and room more.
            if (!setLimit(RLIMIT_NPROC, rlim_t(room) + 1, rlim_t(room) + 1))
                return childSays(childSetupFailed, "no process limit");
        }
        const bool canStart = process::threadsCanStart();
        if (QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 1)
            return childSays(3, "the trial left threads of its own running");
        return canStart ? childSays(1, "the threads can start") : childSays(0, "the threads cannot start");
    });
    CHILD_COMPARE(result, canStart ? 1 : 0);
}

// Without a session bus in the environment, D-Bus is sent to where a user
// session keeps its bus, never to a bus of its own starting; a program
// started from this one gets the environment back as it was. A bus named in
// the environment stays.
void ProcessTest::sessionBus_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("used");
    QTest::addColumn<bool>("dropForChild");
    QTest::newRow("none") << QByteArray() << QByteArrayLiteral("unix:path=/run/user/test/bus") << true;
    QTest::newRow("empty") << QByteArrayLiteral("") << QByteArrayLiteral("unix:path=/run/user/test/bus") << true;
    QTest::newRow("given") << QByteArrayLiteral("unix:path=/tmp/session") << QByteArrayLiteral("unix:path=/tmp/session")
                           << false;
}

void ProcessTest::sessionBus()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, used);
    QFETCH(bool, dropForChild);
    const bool unset = QTest::currentDataTag() == QByteArrayLiteral("none");
    const ChildResult result = inChild([&] {
        ::setenv("XDG_RUNTIME_DIR", "/run/user/test", 1);
        if (unset)
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            ::setenv("DBUS_SESSION_BUS_ADDRESS", given.constData(), 1);
        process::avoidSessionBusAutolaunch();
        const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || QByteArray(address) != used)
            return childSays(1, "DBUS_SESSION_BUS_ADDRESS is not the bus expected");
        return process::childDefaults().dropSessionBusAddress == dropForChild
            ? 0
            : childSays(2, "a started program would not get the environment as it was");
    });
    CHILD_COMPARE(result, 0);
}

SUPPORT_GUILESS_TEST_MAIN(ProcessTest)

#include "tst_ownprocess.moc"
