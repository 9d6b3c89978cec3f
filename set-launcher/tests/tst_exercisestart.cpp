// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/flatcombobox.h>
#include "form1.h"
#include "handoffrecorder.h"

#include <support/application.h>
#include <support/controls.h>
#include <support/testmain.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The files put in the one folder on PATH before a pick.
enum class OnPath {
    Nothing,
    WindowsProgramOnly, // "MZ" with a PE header, no run bit, no "wine"
    ProgramTheSystemRefuses, // a text file with its run bit and no "#!" line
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
    case OnPath::WindowsProgramOnly: {
        QByteArray headers(0x40, '\0');
        headers[0] = 'M';
        headers[1] = 'Z';
        headers[0x3C] = 0x40;
        return writeFile(path, headers + QByteArray("PE\0\0", 4), readable);
    }
    case OnPath::ProgramTheSystemRefuses:
        return writeFile(path, "a plain text\n", runnable);
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(OnPath)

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

    log = {};
    form = std::make_unique<TForm1>();
    // The real start; the end of the launcher is only recorded.
    form->setExerciseStart(std::make_unique<handofftest::HandOffRecorder>(log, handofftest::HandOffRecorder::CarriedOut::Start));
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
    QTest::newRow("no drill.exe") << OnPath::Nothing << u"Праграма «drill.exe» не знойдзена."_s;
    QTest::newRow("Windows program, no Wine")
        << OnPath::WindowsProgramOnly
        << u"Праграма «drill.exe» створана для Windows; каб яе запусціць, усталюйце Wine."_s;
    // The reason in parentheses ends the text: ")" sorts below the full
    // stop, so none is appended.
    QTest::newRow("the system refuses")
        << OnPath::ProgramTheSystemRefuses << u"Не ўдалося запусціць праграму «drill.exe» (Exec format error)"_s;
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

SUPPORT_TEST_MAIN(ExerciseStartTest)

#include "tst_exercisestart.moc"
