// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/application.h>
#include <vcl/flatcombobox.h>
#include <vcl/flatlabel.h>
#include "form1.h"
#include "exercisestart.h"
#include <vcl/textfile.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Карэкцыйныя наборы"_s;

QByteArray handOffFile()
{
    QFile file(u"1.txt"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Whether this process has "1.txt" open, under any descriptor.
bool handOffFileOpen()
{
    const QString file = QFileInfo(u"1.txt"_s).canonicalFilePath();
    const QDir descriptors(u"/proc/self/fd"_s);
    for (const QFileInfo &fd : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == file)
            return true;
    }
    return false;
}

// Whether another program could take the write locks on "1.txt" now (both
// kinds conflict with those of another open file here as well).
bool handOffFileLockable()
{
    const int fd = ::open("1.txt", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    const bool lockable = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd, F_OFD_SETLK, &record) == 0;
    ::close(fd);
    return lockable;
}

// What the window did after writing the hand-off file.
struct HandOffLog
{
    int starts = 0;
    int ends = 0;
    QByteArray fileAtStart;
    QString folderAtStart;
    // "1.txt" was closed and unlocked when the exercise program started.
    bool releasedAtStart = false;
};

// Records the start of the exercise program and the end of the launcher,
// and what the exercise program would have found.
class RecordingStartAndEnd : public ExerciseStart
{
public:
    explicit RecordingStartAndEnd(HandOffLog &log)
        : m_log(log)
    {
    }
    void startExercise() override
    {
        ++m_log.starts;
        m_log.fileAtStart = handOffFile();
        m_log.folderAtStart = QDir::currentPath();
        m_log.releasedAtStart = !handOffFileOpen() && handOffFileLockable();
    }
    void endLauncher() override { ++m_log.ends; }

private:
    HandOffLog &m_log;
};

// A start that fails for as long as fails holds; then it is recorded.
class FailingStart : public RecordingStartAndEnd
{
public:
    FailingStart(HandOffLog &log, const bool &fails)
        : RecordingStartAndEnd(log)
        , m_fails(fails)
    {
    }
    void startExercise() override
    {
        if (m_fails)
            throw EExerciseStart(u"drill.exe is missing"_s);
        RecordingStartAndEnd::startExercise();
    }

private:
    const bool &m_fails;
};

// What makes a hand-off fail.
enum class Failure { File, Start };

// Records the start only; the launcher really ends.
class RecordingStart : public ExerciseStart
{
public:
    explicit RecordingStart(HandOffLog &log)
        : m_log(log)
    {
    }
    void startExercise() override { ++m_log.starts; }

private:
    HandOffLog &m_log;
};

} // namespace

class Form1Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startState();
    void textsFitTheirControls();
    void pickWithMouse_data();
    void pickWithMouse();
    void downKeyInClosedField();
    void typedCharacter_data();
    void typedCharacter();
    void bytesWritten_data();
    void bytesWritten();
    void failureShowsBoxAndRetrySucceeds();
    void noSecondPickWhileErrorBoxIsUp_data();
    void noSecondPickWhileErrorBoxIsUp();
    // Ends the application: keep it last.
    void nothingReachesHandlerAfterHandOff();

private:
    vcl::TmxFlatComboBox *combo() const { return form->findChild<vcl::TmxFlatComboBox *>(u"mxFlatComboBox1"_s); }
    vcl::TmxFlatLabel *label() const { return form->findChild<vcl::TmxFlatLabel *>(u"mxFlatLabel1"_s); }
    void pick(int index);
    void type(const QString &character);

    QString startFolder;
    std::unique_ptr<QTemporaryDir> workFolder;
    std::unique_ptr<TForm1> form;
    HandOffLog log;
};

void Form1Test::init()
{
    startFolder = QDir::currentPath();
    workFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(workFolder->isValid());
    QVERIFY(QDir::setCurrent(workFolder->path()));
    log = {};
    form = std::make_unique<TForm1>();
    form->setExerciseStart(std::make_unique<RecordingStartAndEnd>(log));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void Form1Test::cleanup()
{
    form.reset();
    QDir::setCurrent(startFolder);
    workFolder.reset();
}

// Opens the list (from the keyboard: a click that opens it makes the list
// ignore a release within the double-click time) and clicks an item.
void Form1Test::pick(int index)
{
    QTest::keyClick(combo(), Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView *list = combo()->view();
    QVERIFY(list->isVisible());
    const QRect item = list->visualRect(combo()->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
}

void Form1Test::type(const QString &character)
{
    QTest::sendKeyEvent(QTest::Click, combo(), Qt::Key_unknown, character, Qt::NoModifier);
}

void Form1Test::startState()
{
    QCOMPARE(form->windowTitle(), u"Беларуская мова"_s);
    QCOMPARE(form->size(), QSize(187, 29));
    QCOMPARE(form->designedPos(), QPoint(291, 171));
    QCOMPARE(form->position(), vcl::TForm::poDesigned);

    QCOMPARE(label()->text(), u"Карэкцыйны  набор №"_s);
    QCOMPARE(label()->geometry(), QRect(0, 8, 115, 13));

    QCOMPARE(combo()->geometry(), QRect(120, 6, 65, 21));
    QStringList items;
    for (int i = 0; i < combo()->count(); ++i)
        items << combo()->itemText(i);
    QCOMPARE(items, (QStringList{u"№1"_s, u"№2"_s, u"№3"_s, u"№4"_s, u"№5"_s, u"№6"_s, u"№7"_s}));
    QCOMPARE(combo()->currentText(), u"№1"_s);
    QCOMPARE(combo()->itemIndex(), -1);
    QVERIFY(combo()->isEditable());
    QCOMPARE(combo()->maxVisibleItems(), 8);
    QVERIFY(combo()->flat() && combo()->showBorder() && combo()->activate());
    QCOMPARE(combo()->borderColor(), vcl::TmxFlatComboBox::clBtnShadow);
    QCOMPARE(QApplication::focusWidget(), combo());

    // Building, showing and focusing the window ran no hand-off.
    QCOMPARE(log.starts, 0);
    QVERIFY(!QFile::exists(u"1.txt"_s));
}

// The caption and every item are shown whole in the classic font.
void Form1Test::textsFitTheirControls()
{
    QVERIFY(label()->fontMetrics().horizontalAdvance(label()->text()) <= label()->width());
    QVERIFY(label()->fontMetrics().height() <= label()->height());
    QLineEdit *field = combo()->lineEdit();
    const int room = field->width() - field->textMargins().left() - field->textMargins().right() - 4;
    for (int i = 0; i < combo()->count(); ++i)
        QVERIFY2(field->fontMetrics().horizontalAdvance(combo()->itemText(i)) <= room, qPrintable(combo()->itemText(i)));
    QVERIFY(field->geometry().right() < combo()->width() && field->geometry().bottom() < combo()->height());
}

void Form1Test::pickWithMouse_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("№1, already shown at start") << 0 << QByteArray("1\r\n");
    QTest::newRow("№5") << 4 << QByteArray("5\r\n");
    QTest::newRow("№7, the last") << 6 << QByteArray("7\r\n");
}

void Form1Test::pickWithMouse()
{
    QFETCH(int, index);
    QFETCH(QByteArray, written);
    pick(index);
    QCOMPARE(log.starts, 1);
    QCOMPARE(log.ends, 1);
    QCOMPARE(log.fileAtStart, written);
    QVERIFY(log.releasedAtStart);
    QCOMPARE(log.folderAtStart, QDir::currentPath());
    QCOMPARE(handOffFile(), written);
}

void Form1Test::downKeyInClosedField()
{
    QTest::keyClick(combo(), Qt::Key_Down);
    QCOMPARE(combo()->currentText(), u"№1"_s);
    QCOMPARE(log.starts, 1);
    QCOMPARE(log.fileAtStart, QByteArray("1\r\n"));
}

// One keystroke runs the hand-off once, with the field's text as the
// keystroke left it. At start the whole text is selected, so the first key
// replaces "№1".
void Form1Test::typedCharacter_data()
{
    QTest::addColumn<bool>("caretAtEnd");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("digit at start: one character left") << false << u"5"_s << u"5"_s << QByteArray("\r\n");
    QTest::newRow("completed from the items") << false << u"№"_s << u"№1"_s << QByteArray("1\r\n");
    QTest::newRow("letter") << false << u"ж"_s << u"ж"_s << QByteArray("\r\n");
    QTest::newRow("digit after the text") << true << u"3"_s << u"№13"_s << QByteArray("1\r\n");
}

void Form1Test::typedCharacter()
{
    QFETCH(bool, caretAtEnd);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    QCOMPARE(combo()->lineEdit()->selectedText(), u"№1"_s);
    if (caretAtEnd)
        combo()->lineEdit()->end(false);
    type(typed);
    QCOMPARE(combo()->currentText(), text);
    QCOMPARE(log.starts, 1);
    QCOMPARE(log.fileAtStart, written);
}

// The bytes of "1.txt" for the field's text: its second character in
// Windows-1251, then CR LF; an older, longer file is replaced.
void Form1Test::bytesWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    for (int set = 1; set <= 7; ++set)
        QTest::addRow("№%d", set) << u"№%1"_s.arg(set) << QByteArray::number(set) + "\r\n";
    QTest::newRow("one character") << u"5"_s << QByteArray("\r\n");
    QTest::newRow("empty") << QString() << QByteArray("\r\n");
    QTest::newRow("letter second") << u"№ў"_s << QByteArray("\xA2\r\n");
    QTest::newRow("latin letter second") << u"Ab"_s << QByteArray("b\r\n");
    QTest::newRow("numero sign second") << u"7№1"_s << QByteArray("\xB9\r\n");
    QTest::newRow("not in the code page") << u"№ü"_s << QByteArray("?\r\n");
    QTest::newRow("outside the basic plane") << u"№\U0001F600"_s << QByteArray("?\r\n");
    QTest::newRow("first not in the code page") << u"\U0001F6003"_s << QByteArray("3\r\n");
}

void Form1Test::bytesWritten()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    QFile old(u"1.txt"_s);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer hand-off file\r\n");
    old.close();

    combo()->setEditText(text);
    form->mxFlatComboBox1Change();
    QCOMPARE(handOffFile(), written);
    QCOMPARE(log.starts, 1);
    QVERIFY(log.releasedAtStart);
}

// A failed hand-off reaches the application's error box, starts nothing and
// leaves the window open with the picked text; once the cause is gone, the
// next change hands off.
void Form1Test::failureShowsBoxAndRetrySucceeds()
{
    auto *app = qobject_cast<vcl::TApplication *>(qApp);
    QVERIFY(QDir().mkdir(u"1.txt"_s));
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, form.get(), [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        }
    });
    QSignalSpy raised(app, &vcl::TApplication::exceptionRaised);
    pick(2);
    QCOMPARE(raised.count(), 1);
    QCOMPARE(caption, title);
    QCOMPARE(text, u"File access denied."_s);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(log.starts, 0);
    QCOMPARE(log.ends, 0);
    QVERIFY(form->isVisible());
    QCOMPARE(combo()->currentText(), u"№3"_s);

    QVERIFY(QDir().rmdir(u"1.txt"_s));
    pick(2);
    QCOMPARE(raised.count(), 1);
    QCOMPARE(log.starts, 1);
    QCOMPARE(log.fileAtStart, QByteArray("3\r\n"));
}

// While the error box of a failed pick is up, Enter reaching the open list
// again (through the shortcut-override path, as a second Enter waiting behind
// the first does) starts no second hand-off and opens no second box, even
// when the cause of the failure is gone by then.
void Form1Test::noSecondPickWhileErrorBoxIsUp_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::newRow("file error") << Failure::File;
    QTest::newRow("failed start") << Failure::Start;
}

void Form1Test::noSecondPickWhileErrorBoxIsUp()
{
    QFETCH(Failure, failure);
    auto *app = qobject_cast<vcl::TApplication *>(qApp);
    bool startFails = failure == Failure::Start;
    form->setExerciseStart(std::make_unique<FailingStart>(log, startFails));
    if (failure == Failure::File)
        QVERIFY(QDir().mkdir(u"1.txt"_s));
    QAbstractItemView *list = combo()->view();
    bool enteredAgain = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, form.get(), [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!enteredAgain) {
            enteredAgain = true;
            startFails = false;
            QDir().rmdir(u"1.txt"_s);
            QKeyEvent enter(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &enter);
        }
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(20);
    QSignalSpy raised(app, &vcl::TApplication::exceptionRaised);
    QTest::keyClick(combo(), Qt::Key_Down, Qt::AltModifier);
    QVERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    closer.stop();
    QVERIFY(enteredAgain);
    QCOMPARE(raised.count(), 1);
    QCOMPARE(log.starts, 0);
    QCOMPARE(log.ends, 0);
    QVERIFY(form->isVisible());
}

// Two keystrokes waiting together: the first hands off and ends the
// launcher, the second reaches no handler; nor does Enter reaching the list
// through the shortcut-override path, which bypasses the input that a
// terminated application drops.
void Form1Test::nothingReachesHandlerAfterHandOff()
{
    form->setExerciseStart(std::make_unique<RecordingStart>(log));
    combo()->lineEdit()->selectAll();
    for (const QString &key : {u"4"_s, u"6"_s}) {
        QCoreApplication::postEvent(combo(), new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key));
        QCoreApplication::postEvent(combo(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key));
    }
    QCoreApplication::processEvents();
    QCOMPARE(log.starts, 1);
    QCOMPARE(handOffFile(), QByteArray("\r\n"));
    QCOMPARE(combo()->currentText(), u"4"_s);
    QVERIFY(qobject_cast<vcl::TApplication *>(qApp)->isTerminated());

    QAbstractItemView *list = combo()->view();
    list->setCurrentIndex(combo()->model()->index(2, 0));
    QKeyEvent enter(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    QCOMPARE(log.starts, 1);
    QCOMPARE(handOffFile(), QByteArray("\r\n"));
}

int main(int argc, char *argv[])
{
    vcl::TApplication app(argc, argv);
    app.Initialize();
    app.setTitle(title);
    Form1Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_form1.moc"
