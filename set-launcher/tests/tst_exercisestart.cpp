// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/flatcombobox.h>
#include "handoffrecorder.h"
#include <handofftest/readyinglog.h>
#include <set-launcher/form1.h>

#include <support/application.h>
#include <support/controls.h>
#include <fixtures/programs.h>
#include <support/testmain.h>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The files put in the one folder on PATH before a pick.
enum class OnPath {
    Nothing,
    WindowsProgramOnly, // "MZ" with a PE header, no run bit, no "wine"
    ProgramTheSystemRefuses, // an ELF program for another processor, run bit set
    DamagedCopy, // "MZ" without a PE header, run bit set
};

bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.setPermissions(permissions);
}

const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions runnable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

bool put(const QString &path, OnPath what)
{
    switch (what) {
    case OnPath::Nothing:
        return true;
    case OnPath::WindowsProgramOnly:
        return writeFile(path, fixtures::windowsProgram(false), readable);
    case OnPath::DamagedCopy:
        return writeFile(path, QByteArray("MZ") + QByteArray(0x3E, '\0'), runnable);
    case OnPath::ProgramTheSystemRefuses: {
        // This program's bytes, with the ELF header naming ARM.
        QFile self(QCoreApplication::applicationFilePath());
        QByteArray bytes = self.open(QIODevice::ReadOnly) ? self.readAll() : QByteArray();
        if (bytes.size() < 20)
            return false;
        bytes[18] = char(0x28);
        bytes[19] = 0;
        return writeFile(path, bytes, runnable);
    }
    }
    return false;
}

using fixtures::windowsProgram;

// A stand-in program: records that it started ("start.<pid>" in
// $DRILL_RECORDS, written whole), then does what the rest of the script
// says. Only the shell's own commands and absolute paths: PATH holds nothing
// else.
QByteArray standIn(const QByteArray &then)
{
    return "#!/bin/sh\npart=\"$DRILL_RECORDS.$$\"\n"
           "{ pwd; /bin/cat 1.txt; } >\"$part\" && /bin/mv \"$part\" \"$DRILL_RECORDS/start.$$\"\n"
        + then + "\n";
}

// Runs until the test puts "go" into the records folder (or the folder is
// gone with a test that failed, or 30 s have passed), then ends with the
// code.
QByteArray untilGo(int code)
{
    return fixtures::untilGo("\"$DRILL_RECORDS/go\"", "\"$DRILL_RECORDS\"") + "; exit " + QByteArray::number(code);
}

// The real start, with a watch of the test's length and Wine's folder, and
// the end of the launcher only counted.
class WatchedStart : public LauncherStart
{
public:
    WatchedStart(int &ends, std::chrono::milliseconds watch, const QByteArray &wineInstallation)
        : WatchedStart(ends, handoff::ExerciseProgram(watch, wineInstallation))
    {
    }
    WatchedStart(int &ends, handoff::ExerciseProgram program)
        : LauncherStart(std::move(program))
        , m_ends(ends)
    {
    }
    void endLauncher() override { ++m_ends; }

private:
    int &m_ends;
};

// A display on which windows can be seen, none of them the program's.
class NoProgramWindows : public process::WindowSource
{
public:
    bool seesWindows() const override { return true; }
    std::optional<std::vector<pid_t>> viewableWindowProcesses() override { return std::vector<pid_t>{}; }
};

// Wine's 32-bit loader in Wine's folder.
enum class Loader32 {
    None, // Wine's 64-bit part only
    Runs,
    Refused, // a file the kernel cannot run, as the 32-bit loader is without 32-bit support
};

} // namespace

Q_DECLARE_METATYPE(OnPath)
Q_DECLARE_METATYPE(Loader32)

// A start of the exercise program that fails is reported by the application
// object's error box, ends nothing and leaves the window for another pick,
// which hands off once the cause is mended.
class ExerciseStartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void failedStartAndRetry_data();
    void failedStartAndRetry();
    void startOutcomes_data();
    void startOutcomes();
    void noInputWhileWatching();
    void quitWhileWatching();
    void slowWindowsStartWatchedToItsEnd();
    void wineOutputReachesStandardError();
    void longTextWrapsInsideBox_data();
    void longTextWrapsInsideBox();

private:
    vcl::TmxFlatComboBox *combo() const { return support::control<vcl::TmxFlatComboBox>(form.get(), u"mxFlatComboBox1"_s); }
    // Presses Down in the field; returns the texts of the error boxes that
    // came up.
    QStringList pickNext();
    QStringList startRecords() const;

    QString startFolder;
    QByteArray startPath;
    std::unique_ptr<QTemporaryDir> root;
    QString bin, work, records;
    std::unique_ptr<TForm1> form;
    handofftest::HandOffLog log;
    handofftest::ReadyingLog readied;
};

void ExerciseStartTest::initTestCase()
{
    // The system's reasons in their original words.
    std::setlocale(LC_MESSAGES, "C");
}

void ExerciseStartTest::init()
{
    startFolder = QDir::currentPath();
    startPath = qgetenv("PATH");
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    const QDir base(root->path());
    bin = base.filePath(u"bin"_s);
    work = base.filePath(u"work"_s);
    records = base.filePath(u"records"_s);
    QVERIFY(base.mkdir(u"bin"_s) && base.mkdir(u"work"_s) && base.mkdir(u"records"_s));
    QVERIFY(QDir::setCurrent(work));
    // Nothing but the test's folder to search: no system "wine" either.
    qputenv("PATH", QFile::encodeName(bin));
    qputenv("DRILL_RECORDS", QFile::encodeName(records));
    qputenv("WINEPREFIX", "/home/pupil/.wine");

    log = {};
    form = std::make_unique<TForm1>();
    // The real start, with a Wine installation without loaders, whatever this
    // machine has installed; the end of the launcher is only recorded.
    form->setExerciseStart(std::make_unique<handofftest::HandOffRecorder>(
        log, handofftest::HandOffRecorder::CarriedOut::Start,
        handoff::ExerciseProgram(handoff::ExerciseProgram::defaultWatchTime, QFile::encodeName(base.filePath(u"no-wine-installation"_s)))));
    // Wine is never made ready here: the Wine this machine has would start.
    form->setWineReadying(handofftest::recordedReadying(readied));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void ExerciseStartTest::cleanup()
{
    form.reset();
    QDir::setCurrent(startFolder);
    qputenv("PATH", startPath);
    qunsetenv("DRILL_RECORDS");
    qunsetenv("WINEPREFIX");
    root.reset();
}

QStringList ExerciseStartTest::pickNext()
{
    QTest::keyClick(combo(), Qt::Key_Down);
    return support::application()->takeErrorTexts();
}

QStringList ExerciseStartTest::startRecords() const
{
    return QDir(records).entryList({u"start.*"_s}, QDir::Files);
}

void ExerciseStartTest::failedStartAndRetry_data()
{
    QTest::addColumn<OnPath>("onPath");
    QTest::addColumn<QString>("text");
    // The texts' words are the failure texts' own test's; here, which one
    // each start brings.
    const auto text = [](wine::StartResult::Outcome outcome, int error = 0, const char *call = nullptr) {
        return handoff::ExerciseProgram::startFailureText(outcome, error, call);
    };
    QTest::newRow("no drill.exe") << OnPath::Nothing << text(wine::StartResult::NotFound);
    QTest::newRow("Windows program, no Wine") << OnPath::WindowsProgramOnly << text(wine::StartResult::NeedsWine);
    QTest::newRow("the system refuses")
        << OnPath::ProgramTheSystemRefuses << text(wine::StartResult::Refused, ENOEXEC, "execve");
    // A damaged copy with its run bit is no program: the search passes over
    // it and finds none.
    QTest::newRow("damaged copy with its run bit") << OnPath::DamagedCopy << text(wine::StartResult::NotFound);
}

void ExerciseStartTest::failedStartAndRetry()
{
    QFETCH(OnPath, onPath);
    QFETCH(QString, text);
    const QString drill = QDir(bin).filePath(u"drill.exe"_s);
    QVERIFY(put(drill, onPath));
    QCOMPARE(pickNext(), QStringList{text});
    QCOMPARE(log.starts, 0);
    QCOMPARE(log.ends, 0);
    QVERIFY(form->isVisible());
    QVERIFY(!support::application()->isTerminated());
    // The hand-off file stays as it was written.
    QFile handOff(u"1.txt"_s);
    QVERIFY(handOff.open(QIODevice::ReadOnly));
    QCOMPARE(handOff.readAll(), QByteArray("1\r\n"));
    handOff.close();

    // Mended: a Linux stand-in takes the file's place; it records where it
    // started and what "1.txt" held, written whole beside the records
    // folder and then moved in.
    QVERIFY(!QFile::exists(drill) || QFile::remove(drill));
    QVERIFY(writeFile(drill,
                      "#!/bin/sh\npart=\"$DRILL_RECORDS.$$\"\n"
                      "{ pwd; /bin/cat 1.txt; } >\"$part\" && /bin/mv \"$part\" \"$DRILL_RECORDS/start.$$\"\n",
                      runnable));
    QCOMPARE(pickNext(), QStringList{});
    QCOMPARE(log.starts, 1);
    QCOMPARE(log.ends, 1);
    QTRY_COMPARE_WITH_TIMEOUT(startRecords().size(), 1, 10000);
    QFile record(QDir(records).filePath(startRecords().constFirst()));
    QVERIFY(record.open(QIODevice::ReadOnly));
    QCOMPARE(record.readAll(), QFile::encodeName(work) + "\n2\r\n");
    QTest::qWait(200);
    QCOMPARE(startRecords().size(), 1);
}

void ExerciseStartTest::startOutcomes_data()
{
    // Each row: "drill.exe" (a stand-in script, or a Windows program started
    // through a stand-in Wine: "wine" on PATH and the 64-bit loader in Wine's
    // folder), Wine's 32-bit loader beside the 64-bit one (none, one that
    // runs, one the kernel refuses), and then the error box (none: the start
    // took), how many programs started and whether the launcher ended.
    QTest::addColumn<QByteArray>("drill");
    QTest::addColumn<QByteArray>("wine");
    QTest::addColumn<Loader32>("wine32");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("starts");
    QTest::addColumn<bool>("ended");
    const QByteArray none;
    QTest::newRow("ends at once with 0") << standIn("exit 0") << none << Loader32::Runs << QString() << 1 << true;
    QTest::newRow("ends at once with 3")
        << standIn("exit 3") << none << Loader32::Runs
        << handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Exited, 3, false) << 1 << false;
    QTest::newRow("killed by a signal")
        << standIn("kill -TERM $$") << none << Loader32::Runs
        << handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Killed, 15, false) << 1 << false;
    QTest::newRow("keeps running") << standIn(untilGo(0)) << none << Loader32::Runs << QString() << 1 << true;
    QTest::newRow("ends with an error after the watch")
        << standIn(untilGo(3)) << none << Loader32::Runs << QString() << 1 << true;
    // Wine's code for a library it could not load, and what Wine wrote
    // about its failures (the note on wine32 that Debian's "wine" writes on
    // every start is no cause): the box names the cause, and tells
    // the learner to tell the teacher or technician, and the technician the
    // remedy.
    const QByteArray wrapperNote = "echo 'it looks like wine32 is missing, you should install it.' >&2; ";
    const QString tell = u"Набор не адкрыўся: праграма практыкаванняў «drill.exe» не запусцілася. "
                         "Скажыце настаўніку або тэхніку: "_s;
    const QString prefix = u"/home/pupil/.wine"_s;
    QTest::newRow("Wine ends at once with 53")
        << windowsProgram(false) << standIn("exit 53") << Loader32::Runs
        << handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Exited, 53, true)
        << 1 << false;
    QTest::newRow("Wine names the library missing")
        << windowsProgram(false)
        << standIn(wrapperNote
                   + "echo '0024:err:module:import_dll Library drillhelp.dll (which is needed by "
                     "L\"Z:\\\\bin\\\\drill.exe\") not found' >&2; "
                     "echo '0024:err:module:LdrInitializeThunk Importing dlls for L\"Z:\\\\bin\\\\drill.exe\" "
                     "failed, status c0000135' >&2; exit 53")
        << Loader32::Runs
        << tell
            + u"праграме не хапае бібліятэкі «drillhelp.dll» (код 53); трэба скапіраваць праграму нанова разам з "
              "«drillhelp.dll» і іншымі яе файламі."_s
        << 1 << false;
    const QString no32BitFiles = tell + u"Wine не змог загрузіць свае 32-бітныя бібліятэкі (код 53); папка Wine «"_s
        + prefix + u"» створана да ўсталявання 32-бітнай часткі Wine (wine32), яе трэба стварыць нанова."_s;
    // 32-bit advice only for a 32-bit program.
    QTest::newRow("32-bit program, Wine prefix without 32-bit files")
        << windowsProgram(true)
        << standIn(wrapperNote + "echo 'wine: could not load kernel32.dll, status c0000135' >&2; exit 53") << Loader32::Runs
        << no32BitFiles
        << 1 << false;
    QTest::newRow("32-bit program, Wine says nothing")
        << windowsProgram(true) << standIn("exit 53") << Loader32::Runs
        << no32BitFiles
        << 1 << false;
    QTest::newRow("64-bit program, Wine cannot load its own library")
        << windowsProgram(false)
        << standIn("echo 'wine: could not load kernel32.dll, status c0000135' >&2; exit 53") << Loader32::Runs
        << tell + u"Wine не змог загрузіць свае бібліятэкі (код 53); папка Wine «"_s + prefix
            + u"» пашкоджана, яе трэба стварыць нанова."_s
        << 1 << false;
    QTest::newRow("Wine prefix of another user")
        << windowsProgram(false)
        << standIn(wrapperNote + "echo \"wine: '/home/teacher/.wine' is not owned by you\" >&2; exit 1") << Loader32::Runs
        << tell
            + u"папка Wine «/home/teacher/.wine» належыць іншаму карыстальніку (код 1); уладальнікам папкі трэба "
              "зрабіць карыстальніка «"_s
            + fixtures::userName() + u"»."_s
        << 1 << false;
    QTest::newRow("Wine's own message")
        << windowsProgram(false)
        << standIn("echo \"wine: created the configuration directory '/tmp/x'\" >&2; "
                   "echo 'wine: cannot use directory /tmp/x : Not a directory' >&2; exit 126")
        << Loader32::Runs
        << tell + u"Wine (код 126) паведаміў: «wine: cannot use directory /tmp/x : Not a directory»."_s
        << 1 << false;
    // What Wine says while it sets up a folder is no cause.
    QTest::newRow("Wine's notes on setting up its folder, then 1")
        << windowsProgram(false)
        << standIn("echo \"wine: created the configuration directory '/tmp/x'\" >&2; "
                   "printf '%s\\n' 'wine: failed to open L\"C:\\\\windows\\\\syswow64\\\\rundll32.exe\": c0000135' >&2; "
                   "echo 'wine: configuration in L\"/tmp/x\" has been updated.' >&2; exit 1")
        << Loader32::Runs << handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Exited, 1, true) << 1 << false;
    QTest::newRow("Wine ends at once with 1")
        << windowsProgram(false) << standIn(wrapperNote + "exit 1") << Loader32::Runs
        << handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Exited, 1, true) << 1 << false;
    QTest::newRow("32-bit program, Wine without its 32-bit part")
        << windowsProgram(true) << standIn("exit 0") << Loader32::None
        << handoff::ExerciseProgram::startFailureText(wine::StartResult::NeedsWine32) << 0
        << false;
    QTest::newRow("32-bit program, Wine with both parts")
        << windowsProgram(true) << standIn("exit 0") << Loader32::Runs << QString() << 1 << true;
    // Told before anything starts, instead of Wine's code 126.
    QTest::newRow("32-bit program, a kernel without 32-bit support")
        << windowsProgram(true) << standIn("exit 0") << Loader32::Refused
        << handoff::ExerciseProgram::startFailureText(wine::StartResult::No32BitSupport)
        << 0 << false;
    QTest::newRow("64-bit program, a kernel without 32-bit support")
        << windowsProgram(false) << standIn("exit 0") << Loader32::Refused << QString() << 1 << true;
}

// The start is watched with the window hidden: a program that ends at once
// with an error brings the window back with the error box; one that ends with
// 0 or keeps running ends the launcher. Either way the started program is
// collected when it ends: no zombie is left.
void ExerciseStartTest::startOutcomes()
{
    QFETCH(QByteArray, drill);
    QFETCH(QByteArray, wine);
    QFETCH(Loader32, wine32);
    QFETCH(QString, box);
    QFETCH(int, starts);
    QFETCH(bool, ended);
    QVERIFY(writeFile(QDir(bin).filePath(u"drill.exe"_s), drill, wine.isEmpty() ? runnable : readable));
    if (!wine.isEmpty())
        QVERIFY(writeFile(QDir(bin).filePath(u"wine"_s), wine, runnable));
    const QDir installation(QDir(root->path()).filePath(u"wine-lib"_s));
    QVERIFY(installation.mkpath(u"."_s));
    QVERIFY(writeFile(installation.filePath(u"wine64"_s), wine.isEmpty() ? "#!/bin/sh\n" : wine, runnable));
    if (wine32 == Loader32::Runs)
        QVERIFY(writeFile(installation.filePath(u"wine"_s), "#!/bin/sh\n", runnable));
    if (wine32 == Loader32::Refused)
        QVERIFY(put(installation.filePath(u"wine"_s), OnPath::ProgramTheSystemRefuses));
    int ends = 0;
    form->setExerciseStart(
        std::make_unique<WatchedStart>(ends, std::chrono::milliseconds(2000), QFile::encodeName(installation.path())));

    const QStringList boxes = pickNext();

    QCOMPARE(boxes, box.isEmpty() ? QStringList{} : QStringList{box});
    QCOMPARE(ends, ended ? 1 : 0);
    // The window went at once and is back only for another pick.
    QCOMPARE(form->isVisible(), !ended);
    QCOMPARE(startRecords().size(), starts);
    QVERIFY(!support::application()->isTerminated());
    if (starts == 0)
        return;
    // A program still running is told to end now; each is collected.
    QFile go(QDir(records).filePath(u"go"_s));
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    const QString pid = startRecords().constFirst().mid(6);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(u"/proc/"_s + pid), 10000);
}

// While the start is watched, with the window hidden, keys that still reach
// the field (typed ahead, or sent to it) neither pick nor edit: one start,
// one box, and the field as the pick left it.
void ExerciseStartTest::noInputWhileWatching()
{
    QVERIFY(writeFile(QDir(bin).filePath(u"drill.exe"_s), standIn(untilGo(3)), runnable));
    int ends = 0;
    form->setExerciseStart(std::make_unique<WatchedStart>(ends, std::chrono::milliseconds(5000), wine::debianInstallation));
    bool keysSent = false;
    QTimer::singleShot(100, combo(), [&] {
        QVERIFY(!form->isVisible());
        QTest::keyClick(combo(), Qt::Key_Down);
        QTest::keyClick(combo(), Qt::Key_5);
        keysSent = true;
        QFile go(QDir(records).filePath(u"go"_s));
        QVERIFY(go.open(QIODevice::WriteOnly));
    });
    QCOMPARE(pickNext(), QStringList{handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Exited, 3, false)});
    QVERIFY(keysSent);
    QCOMPARE(startRecords().size(), 1);
    QCOMPARE(ends, 0);
    QCOMPARE(combo()->currentText(), u"№1"_s);
    QCOMPARE(handofftest::handOffFile(), QByteArray("1\r\n"));
}

// The application asked to quit while the start is watched (a session that
// ends): no failure, no box; the launcher ends as after a start that took,
// and the program runs on.
void ExerciseStartTest::quitWhileWatching()
{
    SUPPORT_IN_OWN_PROCESS();
    QVERIFY(writeFile(QDir(bin).filePath(u"drill.exe"_s), standIn(untilGo(0)), runnable));
    int ends = 0;
    form->setExerciseStart(std::make_unique<WatchedStart>(ends, std::chrono::milliseconds(5000), wine::debianInstallation));
    QTimer::singleShot(100, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCOMPARE(pickNext(), QStringList{});
    QCOMPARE(ends, 1);
    QVERIFY(!form->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(startRecords().size(), 1, 10000);
    const QString pid = startRecords().constFirst().mid(6);
    QVERIFY(QFile::exists(u"/proc/"_s + pid));
    QFile go(QDir(records).filePath(u"go"_s));
    QVERIFY(go.open(QIODevice::WriteOnly));
}

// In a Wine prefix that is ready (it has its registry), Wine sets nothing
// up, yet a Windows program may take longer than the watch time to show its
// window: one that shows none is watched on until it ends (up to the set-up
// limit), and an end with another code than 0 after the watch time is still
// a failed start, told in the box, the launcher's window gone meanwhile.
// The prefix here is the user's (WINEPREFIX), not the installed Wine's
// folder, where the loader lies. Wine ends with 3 a second after the watch
// time (2 s).
void ExerciseStartTest::slowWindowsStartWatchedToItsEnd()
{
    const QDir base(root->path());
    QVERIFY(base.mkpath(u"home/.wine"_s));
    QVERIFY(writeFile(base.filePath(u"home/.wine/system.reg"_s), "WINE REGISTRY Version 2\n", readable));
    qputenv("WINEPREFIX", QFile::encodeName(base.filePath(u"home/.wine"_s)));
    QVERIFY(base.mkpath(u"wine-lib"_s));
    QVERIFY(writeFile(base.filePath(u"wine-lib/wine64"_s), standIn("/bin/sleep 3; exit 3"), runnable));
    QVERIFY(writeFile(QDir(bin).filePath(u"drill.exe"_s), windowsProgram(false), readable));
    int ends = 0;
    handoff::ExerciseProgram program(std::chrono::milliseconds(2000), QFile::encodeName(base.filePath(u"wine-lib"_s)));
    program.setWindowSource([] { return std::make_shared<NoProgramWindows>(); });
    form->setExerciseStart(std::make_unique<WatchedStart>(ends, std::move(program)));
    bool hiddenAfterWatchTime = false;
    QTimer::singleShot(2500, form.get(), [&] { hiddenAfterWatchTime = !form->isVisible(); });

    QCOMPARE(pickNext(), QStringList{handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Exited, 3, true)});
    QCOMPARE(ends, 0);
    QVERIFY(hiddenAfterWatchTime);
    QCOMPARE(startRecords().size(), 1);
}

// What Wine says during a start is kept to tell why it failed, and still
// reaches the launcher's own standard error once the watch has decided, as
// when Wine wrote there itself.
void ExerciseStartTest::wineOutputReachesStandardError()
{
    QVERIFY(writeFile(QDir(bin).filePath(u"drill.exe"_s), windowsProgram(false), readable));
    const QDir installation(QDir(root->path()).filePath(u"wine-lib"_s));
    QVERIFY(installation.mkpath(u"."_s));
    QVERIFY(writeFile(installation.filePath(u"wine64"_s), "#!/bin/sh\necho 'wine: said during the start' >&2\nexit 3\n",
                      runnable));
    QTemporaryFile said;
    QVERIFY(said.open());
    const int saved = ::dup(STDERR_FILENO);
    QVERIFY(saved >= 0);
    QStringList boxes;
    {
        const auto restore = qScopeGuard([saved] {
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
        });
        QVERIFY(::dup2(said.handle(), STDERR_FILENO) == STDERR_FILENO);
        int ends = 0;
        form->setExerciseStart(std::make_unique<WatchedStart>(ends, std::chrono::milliseconds(2000),
                                                              QFile::encodeName(installation.path())));
        boxes = pickNext();
    }
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.constFirst().contains(u"wine: said during the start"_s), qPrintable(boxes.constFirst()));
    QVERIFY(said.seek(0));
    const QByteArray written = said.readAll();
    QVERIFY2(written.contains("wine: said during the start\n"), written.constData());
}

void ExerciseStartTest::longTextWrapsInsideBox_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("Wine's code 53 with the remedy")
        << handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Exited, 53, true);
    QTest::newRow("a Linux program killed")
        << handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Killed, 9, false);
    QTest::newRow("the longest: a kernel without 32-bit support")
        << handoff::ExerciseProgram::startFailureText(wine::StartResult::No32BitSupport);
}

// The real error box breaks a long text into lines inside itself: every word
// is shown whole, on the screen.
void ExerciseStartTest::longTextWrapsInsideBox()
{
    QFETCH(QString, message);
    QRect screen, box, label;
    int neededHeight = 0, widestWord = 0;
    support::RealErrorBoxes boxes([&] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(shown);
        auto *text = shown->findChild<QLabel *>(u"qt_msgbox_label"_s);
        QVERIFY(text);
        screen = shown->screen()->availableGeometry();
        box = shown->frameGeometry();
        label = QRect(text->mapTo(shown, QPoint(0, 0)), text->size());
        neededHeight = text->wordWrap() ? text->heightForWidth(text->width()) : text->sizeHint().height();
        if (!text->wordWrap())
            neededHeight = text->sizeHint().width() <= text->width() ? neededHeight : INT_MAX;
        for (const QString &word : text->text().split(u' '))
            widestWord = qMax(widestWord, text->fontMetrics().horizontalAdvance(word));
    });
    support::application()->HandleException(std::make_exception_ptr(handoff::EExerciseStart(message)));
    const QList<support::ErrorBox> shown = boxes.take();
    QCOMPARE(shown.size(), 1);
    SUPPORT_COMPARE_TEXT(shown.at(0).text, rtl::exceptionMessageText(message));
    QVERIFY2(screen.contains(QRect(QPoint(0, 0), box.size()).translated(screen.topLeft())),
             qPrintable(u"box %1x%2 on a screen of %3x%4"_s.arg(box.width()).arg(box.height())
                            .arg(screen.width()).arg(screen.height())));
    QVERIFY(QRect(QPoint(0, 0), shown.at(0).size).contains(label));
    QVERIFY2(label.height() >= neededHeight, qPrintable(u"%1 < %2"_s.arg(label.height()).arg(neededHeight)));
    QVERIFY(widestWord <= label.width());
}

SUPPORT_TEST_MAIN(ExerciseStartTest)

#include "tst_exercisestart.moc"
