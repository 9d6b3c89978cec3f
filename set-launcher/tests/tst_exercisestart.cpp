// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/application.h>
#include <vcl/flatcombobox.h>
#include "form1.h"
#include "exercisestart.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Карэкцыйныя наборы"_s;

// The real start of the exercise program; only the end of the launcher is
// counted instead of ending the test.
class CountingEnd : public ExerciseStart
{
public:
    explicit CountingEnd(int &ends)
        : m_ends(ends)
    {
    }
    void endLauncher() override { ++m_ends; }

private:
    int &m_ends;
};

// What the application object's error box showed.
struct Box
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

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
    void init();
    void cleanup();
    void failedStartAndRetry_data();
    void failedStartAndRetry();

private:
    vcl::TmxFlatComboBox *combo() const { return form->findChild<vcl::TmxFlatComboBox *>(u"mxFlatComboBox1"_s); }
    // Presses Down in the field, answering the error box should one open.
    Box pickNext();
    QStringList startRecords() const;

    QString startFolder;
    QByteArray startPath;
    std::unique_ptr<QTemporaryDir> root;
    QString bin, work, records;
    std::unique_ptr<TForm1> form;
    int ends = 0;
};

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

    ends = 0;
    form = std::make_unique<TForm1>();
    form->setExerciseStart(std::make_unique<CountingEnd>(ends));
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

Box ExerciseStartTest::pickNext()
{
    Box box;
    QTimer::singleShot(0, form.get(), [&box] {
        if (auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            box = {shown->windowTitle(), shown->text(), shown->icon(), int(shown->buttons().size())};
            shown->button(QMessageBox::Ok)->click();
        }
    });
    QTest::keyClick(combo(), Qt::Key_Down);
    return box;
}

QStringList ExerciseStartTest::startRecords() const
{
    return QDir(records).entryList({u"start.*"_s}, QDir::Files);
}

void ExerciseStartTest::failedStartAndRetry_data()
{
    QTest::addColumn<OnPath>("onPath");
    QTest::addColumn<QString>("text");
    QTest::newRow("no drill.exe") << OnPath::Nothing << u"Праграма \"drill.exe\" не знойдзена."_s;
    QTest::newRow("Windows program, no Wine")
        << OnPath::WindowsProgramOnly
        << u"Праграма \"drill.exe\" створана для Windows; каб яе запусціць, усталюйце Wine."_s;
    // The reason in parentheses ends the text: ")" sorts below the full
    // stop, so none is appended.
    QTest::newRow("the system refuses")
        << OnPath::ProgramTheSystemRefuses << u"Не ўдалося запусціць праграму \"drill.exe\" (Exec format error)"_s;
}

void ExerciseStartTest::failedStartAndRetry()
{
    QFETCH(OnPath, onPath);
    QFETCH(QString, text);
    const QString drill = QDir(bin).filePath(u"drill.exe"_s);
    QVERIFY(put(drill, onPath));
    auto *app = qobject_cast<vcl::TApplication *>(qApp);
    QSignalSpy raised(app, &vcl::TApplication::exceptionRaised);

    const Box box = pickNext();
    QCOMPARE(raised.count(), 1);
    QCOMPARE(box.caption, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, 1);
    QCOMPARE(ends, 0);
    QVERIFY(form->isVisible());
    QVERIFY(!app->isTerminated());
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
    const Box none = pickNext();
    QCOMPARE(none.text, QString());
    QCOMPARE(raised.count(), 1);
    QCOMPARE(ends, 1);
    QTRY_COMPARE_WITH_TIMEOUT(startRecords().size(), 1, 10000);
    QFile record(QDir(records).filePath(startRecords().constFirst()));
    QVERIFY(record.open(QIODevice::ReadOnly));
    QCOMPARE(record.readAll(), QFile::encodeName(work) + "\n2\r\n");
    QTest::qWait(200);
    QCOMPARE(startRecords().size(), 1);
}

int main(int argc, char *argv[])
{
    vcl::TApplication app(argc, argv);
    app.Initialize();
    app.setTitle(title);
    // The system's reasons in their original words.
    std::setlocale(LC_MESSAGES, "C");
    ExerciseStartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exercisestart.moc"
