// SPDX-License-Identifier: GPL-3.0-or-later
#include <rtl/exception.h>
#include <rtl/textfile.h>
#include <fixtures/childprocess.h>

#include <testcore/testmain.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One hand-off through the channel: bind, create or empty, write a line,
// close. Returns 0 or the error code it raised.
int writeLine(const QString &path, const QByteArray &line = "4")
{
    try {
        rtl::TextFile file(path);
        file.Rewrite();
        file.WriteLn(line);
        file.Close();
        return 0;
    } catch (const rtl::EInOutError &error) {
        return error.ErrorCode();
    }
}

constexpr int childCannotDropPrivileges = 250;

// Becomes the unprivileged user "nobody" when running as root.
bool dropPrivileges()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() != 0;
}

int openDescriptorCount()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Another process holding a lock on a file for as long as it lives.
class LockHolder
{
public:
    enum Kind { Flock, PosixRecord, SharedFlock, ReadLease };

    LockHolder(const QString &path, Kind kind)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            qFatal("pipe");
        m_pid = startChild([&] {
            ::close(ready[0]);
            ::close(release[1]);
            const bool reader = kind == SharedFlock || kind == ReadLease;
            const int fd = ::open(QFile::encodeName(path).constData(), reader ? O_RDONLY : O_RDWR);
            bool locked = fd >= 0;
            if (locked && kind == ReadLease) {
                // A writer's open breaks the lease and signals the holder,
                // which keeps it until the kernel's break time is over.
                ::signal(SIGIO, SIG_IGN);
                locked = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
            } else if (locked && kind == PosixRecord) {
                struct flock record {};
                record.l_type = F_WRLCK;
                record.l_whence = SEEK_SET;
                locked = ::fcntl(fd, F_SETLK, &record) == 0;
            } else if (locked) {
                locked = ::flock(fd, kind == SharedFlock ? LOCK_SH : LOCK_EX) == 0;
            }
            const char state = locked ? 'L' : 'x';
            (void)!::write(ready[1], &state, 1);
            char dummy;
            (void)!::read(release[0], &dummy, 1);
            return 0;
        });
        if (m_pid < 0)
            m_problem = QByteArray("the lock holder could not be started: ") + std::strerror(errno);
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        // The holder says within 10 s whether it holds the lock.
        pollfd said{ready[0], POLLIN, 0};
        char state = 0;
        if (m_pid > 0 && ::poll(&said, 1, 10'000) == 1 && ::read(ready[0], &state, 1) == 1)
            m_locked = state == 'L';
        if (m_pid > 0 && !m_locked)
            m_problem = state ? "the lock holder could not lock the file" : "the lock holder said nothing within 10 s";
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        ::close(m_release);
        if (m_pid > 0)
            collectChild(m_pid);
    }
    bool locked() const { return m_locked; }
    // Why it holds no lock.
    const char *problem() const { return m_problem.constData(); }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
    QByteArray m_problem;
};

// What stands at the hand-off file's name, or on its way.
enum class Obstacle { Folder, MissingFolder, DanglingLink, LiveLink, Fifo, HardLink };

} // namespace

class TextFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void messages_data();
    void messages();
    void errnoCodes_data();
    void errnoCodes();
    void writesLineAndReplacesOldContent();
    void failures_data();
    void failures();
    void unwritableFolderForUnprivilegedUser_data();
    void unwritableFolderForUnprivilegedUser();
    void lockHeldByAnotherProcess_data();
    void lockHeldByAnotherProcess();
    void resourceLimits_data();
    void resourceLimits();
    void failedRunsLeaveNoDescriptors();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path(const QString &name) const { return dir->filePath(name); }
};

void TextFileTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Reachable for the unprivileged user of the rows that need one.
    QVERIFY(QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::ExeOther));
}

// The message of each code as the error box shows it, full stop included.
void TextFileTest::messages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    QTest::newRow("2") << 2 << u"File not found."_s;
    QTest::newRow("3") << 3 << u"Invalid filename."_s;
    QTest::newRow("4") << 4 << u"Too many open files."_s;
    QTest::newRow("5") << 5 << u"File access denied."_s;
    QTest::newRow("32") << 32 << u"I/O error 32."_s;
    QTest::newRow("100") << 100 << u"Read beyond end of file."_s;
    QTest::newRow("101") << 101 << u"Disk full."_s;
    QTest::newRow("106") << 106 << u"Invalid numeric input."_s;
    QTest::newRow("1") << 1 << u"I/O error 1."_s;
    QTest::newRow("103") << 103 << u"I/O error 103."_s;
}

void TextFileTest::messages()
{
    QFETCH(int, code);
    QFETCH(QString, shown);
    const rtl::EInOutError error(code);
    QCOMPARE(error.ErrorCode(), code);
    SUPPORT_COMPARE_TEXT(rtl::exceptionMessageText(error.message()), shown);
}

// Errors that the rows below cannot bring about on a test machine.
// An error number without a code of its own keeps its number and is never
// shown under the text of a code that shares the number.
void TextFileTest::errnoCodes_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    QTest::newRow("read-only file system") << EROFS << 5 << u"File access denied."_s;
    QTest::newRow("no space") << ENOSPC << 101 << u"Disk full."_s;
    QTest::newRow("quota") << EDQUOT << 101 << u"Disk full."_s;
    QTest::newRow("system file table full") << ENFILE << 4 << u"Too many open files."_s;
    QTest::newRow("not a folder on the way") << ENOTDIR << 3 << u"Invalid filename."_s;
    QTest::newRow("other: its own number") << EAGAIN << EAGAIN << u"I/O error 11."_s;
    QTest::newRow("EIO, number of code 5") << EIO << 5 << u"I/O error 5."_s;
    QTest::newRow("EINTR, number of code 4") << EINTR << 4 << u"I/O error 4."_s;
    QTest::newRow("ESRCH, number of code 3") << ESRCH << 3 << u"I/O error 3."_s;
    QTest::newRow("ENETDOWN, number of code 100") << ENETDOWN << 100 << u"I/O error 100."_s;
    QTest::newRow("ENETUNREACH, number of code 101") << ENETUNREACH << 101 << u"I/O error 101."_s;
    QTest::newRow("EISCONN, number of code 106") << EISCONN << 106 << u"I/O error 106."_s;
}

void TextFileTest::errnoCodes()
{
    QFETCH(int, error);
    QFETCH(int, code);
    QFETCH(QString, shown);
    const rtl::EInOutError reported = rtl::EInOutError::fromErrno(error);
    QCOMPARE(reported.ErrorCode(), code);
    SUPPORT_COMPARE_TEXT(rtl::exceptionMessageText(reported.message()), shown);
}

void TextFileTest::writesLineAndReplacesOldContent()
{
    const QString file = path(u"1.txt"_s);
    QCOMPARE(writeLine(file, "4"), 0);
    QCOMPARE(contentOf(file), QByteArray("4\r\n"));
    writeFile(file, "an older and much longer hand-off\r\n");
    QCOMPARE(writeLine(file, ""), 0);
    QCOMPARE(contentOf(file), QByteArray("\r\n"));
}

// Each kind of failure, the code it gives, and that whatever stood at the
// name (or behind it) is left as it was.
void TextFileTest::failures_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<int>("code");
    QTest::newRow("folder named 1.txt") << Obstacle::Folder << 5;
    QTest::newRow("missing folder") << Obstacle::MissingFolder << 3;
    QTest::newRow("dangling symbolic link") << Obstacle::DanglingLink << 5;
    QTest::newRow("live symbolic link") << Obstacle::LiveLink << 5;
    QTest::newRow("FIFO") << Obstacle::Fifo << 5;
    QTest::newRow("second name of another file") << Obstacle::HardLink << 5;
}

void TextFileTest::failures()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(int, code);
    QString file = path(u"1.txt"_s);
    const QString target = path(u"target.txt"_s);
    const QByteArray othersContent = "someone else's file";
    switch (obstacle) {
    case Obstacle::Folder:
        QVERIFY(QDir(dir->path()).mkdir(u"1.txt"_s));
        break;
    case Obstacle::MissingFolder:
        file = path(u"gone/1.txt"_s);
        break;
    case Obstacle::DanglingLink:
        QVERIFY(QFile::link(target, file));
        break;
    case Obstacle::LiveLink:
        writeFile(target, othersContent);
        QVERIFY(QFile::link(target, file));
        break;
    case Obstacle::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0666), 0);
        break;
    case Obstacle::HardLink:
        writeFile(target, othersContent);
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(file).constData()), 0);
        break;
    }

    QCOMPARE(writeLine(file), code);

    if (obstacle == Obstacle::DanglingLink)
        QVERIFY(!QFile::exists(target));
    if (obstacle == Obstacle::LiveLink || obstacle == Obstacle::HardLink)
        QCOMPARE(contentOf(target), othersContent);
}

// A folder the user may not write to; run as "nobody" when the tests run as
// root, since root may write anywhere. The writable row shows that the
// unprivileged user can write at all.
void TextFileTest::unwritableFolderForUnprivilegedUser_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<int>("code");
    QTest::newRow("read-only folder") << false << 5;
    QTest::newRow("writable folder") << true << 0;
}

void TextFileTest::unwritableFolderForUnprivilegedUser()
{
    QFETCH(bool, writable);
    QFETCH(int, code);
    const QString folder = path(u"sets"_s);
    QVERIFY(QDir(dir->path()).mkdir(u"sets"_s));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), writable ? 0777 : 0555), 0);
    const ChildResult result = inChild([&] {
        if (!dropPrivileges())
            return childCannotDropPrivileges;
        return writeLine(folder + u"/1.txt"_s);
    });
    QVERIFY2(result.code, result.failure.constData());
    if (*result.code == childCannotDropPrivileges)
        QSKIP("cannot become an unprivileged user here");
    CHILD_COMPARE(result, code);
    QCOMPARE(QFile::exists(folder + u"/1.txt"_s), writable);
}

// A file that another program holds locked is reported as sharing violation
// 32 and left untouched, also when the other program only reads it under a
// shared lock or a read lease; once the lock is gone the file is written.
void TextFileTest::lockHeldByAnotherProcess_data()
{
    QTest::addColumn<LockHolder::Kind>("kind");
    QTest::newRow("flock") << LockHolder::Flock;
    QTest::newRow("POSIX record lock") << LockHolder::PosixRecord;
    QTest::newRow("shared flock of a reader") << LockHolder::SharedFlock;
    QTest::newRow("read lease of a reader") << LockHolder::ReadLease;
}

void TextFileTest::lockHeldByAnotherProcess()
{
    QFETCH(LockHolder::Kind, kind);
    const QString file = path(u"1.txt"_s);
    writeFile(file, "7\r\n");
    {
        const LockHolder holder(file, kind);
        QVERIFY2(holder.locked(), holder.problem());
        QCOMPARE(writeLine(file, "2"), 32);
        QCOMPARE(contentOf(file), QByteArray("7\r\n"));
    }
    QCOMPARE(writeLine(file, "2"), 0);
    QCOMPARE(contentOf(file), QByteArray("2\r\n"));
}

// Limits set in a child process: a file-size limit (with SIGXFSZ ignored, so
// the write fails instead of the process) and no descriptors left.
void TextFileTest::resourceLimits_data()
{
    QTest::addColumn<int>("resource");
    QTest::addColumn<int>("code");
    QTest::newRow("file-size limit") << int(RLIMIT_FSIZE) << 101;
    QTest::newRow("no descriptors left") << int(RLIMIT_NOFILE) << 4;
}

// The limit lets one byte through, the digit: the line is taken back, and
// the file is left empty rather than holding part of a line.
void TextFileTest::resourceLimits()
{
    QFETCH(int, resource);
    QFETCH(int, code);
    const QString file = path(u"1.txt"_s);
    writeFile(file, "7\r\n");
    const ChildResult result = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        if (resource == RLIMIT_FSIZE) {
            limit.rlim_cur = limit.rlim_max = 1;
        } else {
            // The lowest free descriptor number is the number of descriptors
            // the process may have.
            const int lowestFree = ::dup(0);
            ::close(lowestFree);
            limit.rlim_cur = limit.rlim_max = rlim_t(lowestFree);
        }
        if (::setrlimit(resource, &limit) != 0)
            return childSays(254, "the limit could not be set");
        return writeLine(file);
    });
    CHILD_COMPARE(result, code);
    QCOMPARE(contentOf(file), QByteArray(resource == RLIMIT_FSIZE ? "" : "7\r\n"));
}

// Failures after the file was opened (a lock held elsewhere, a write over
// the size limit) close it again: many failed runs leave the count of open
// descriptors as it was.
void TextFileTest::failedRunsLeaveNoDescriptors()
{
    const QString file = path(u"1.txt"_s);
    writeFile(file, "");
    {
        const LockHolder holder(file, LockHolder::Flock);
        QVERIFY2(holder.locked(), holder.problem());
        const int before = openDescriptorCount();
        for (int run = 0; run < 50; ++run)
            QCOMPARE(writeLine(file), 32);
        QCOMPARE(openDescriptorCount(), before);
    }
    const ChildResult result = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1, 1};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int before = openDescriptorCount();
        for (int run = 0; run < 50; ++run) {
            if (writeLine(file) != 101)
                return childSays(2, "a write over the size limit did not fail with 101");
        }
        return openDescriptorCount() == before ? 0 : childSays(1, "the failed runs left descriptors open");
    });
    CHILD_COMPARE(result, 0);
}

SUPPORT_GUILESS_TEST_MAIN(TextFileTest)

#include "tst_textfile.moc"
