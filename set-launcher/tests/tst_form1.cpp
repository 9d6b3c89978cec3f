// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/flatcombobox.h>
#include <vcl/flatlabel.h>
#include "handoffrecorder.h"
#include <handofftest/readyinglog.h>
#include <set-launcher/form1.h>

#include <support/application.h>
#include <support/controls.h>
#include <support/testmain.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using handofftest::HandOffRecorder;
using handofftest::handOffFile;

namespace {

// What makes a hand-off fail.
enum class Failure { File, Start };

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
    void nothingReachesHandlerAfterHandOff();
    void wineReadiedOnceAfterFirstPaint();

private:
    vcl::TmxFlatComboBox *combo() const { return support::control<vcl::TmxFlatComboBox>(form.get(), u"mxFlatComboBox1"_s); }
    vcl::TmxFlatLabel *label() const { return support::control<vcl::TmxFlatLabel>(form.get(), u"mxFlatLabel1"_s); }
    void pick(int index);
    void type(const QString &character);

    QString startFolder;
    std::unique_ptr<QTemporaryDir> workFolder;
    std::unique_ptr<TForm1> form;
    handofftest::HandOffLog log;
    handofftest::ReadyingLog readied;
};

void Form1Test::init()
{
    startFolder = QDir::currentPath();
    workFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(workFolder->isValid());
    QVERIFY(QDir::setCurrent(workFolder->path()));
    log = {};
    form = std::make_unique<TForm1>();
    form->setExerciseStart(std::make_unique<HandOffRecorder>(log));
    readied = {};
    form->setWineReadying(handofftest::recordedReadying(readied));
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
    SUPPORT_COMPARE_TEXT(form->windowTitle(), u"Беларуская мова"_s);
    QCOMPARE(form->size(), QSize(187, 29));
    QCOMPARE(form->designedPos(), QPoint(291, 171));
    QCOMPARE(form->position(), vcl::TForm::poDesigned);

    SUPPORT_COMPARE_TEXT(label()->text(), u"Карэкцыйны  набор №"_s);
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
    QVERIFY(QDir().mkdir(u"1.txt"_s));
    pick(2);
    QCOMPARE(support::application()->takeErrorTexts(), QStringList{u"File access denied."_s});
    QCOMPARE(log.starts, 0);
    QCOMPARE(log.ends, 0);
    QVERIFY(form->isVisible());
    QCOMPARE(combo()->currentText(), u"№3"_s);

    QVERIFY(QDir().rmdir(u"1.txt"_s));
    pick(2);
    QCOMPARE(support::application()->takeErrorTexts(), QStringList{});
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
    log.startFails = failure == Failure::Start;
    if (failure == Failure::File)
        QVERIFY(QDir().mkdir(u"1.txt"_s));
    QAbstractItemView *list = combo()->view();
    bool enteredAgain = false;
    support::RealErrorBoxes boxes([&] {
        if (enteredAgain)
            return;
        enteredAgain = true;
        log.startFails = false;
        QDir().rmdir(u"1.txt"_s);
        QKeyEvent enter(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &enter);
    });
    QTest::keyClick(combo(), Qt::Key_Down, Qt::AltModifier);
    QVERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(enteredAgain);
    QCOMPARE(boxes.take().size(), 1);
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
    SUPPORT_IN_OWN_PROCESS();
    form->setExerciseStart(std::make_unique<HandOffRecorder>(log, HandOffRecorder::CarriedOut::End));
    combo()->lineEdit()->selectAll();
    for (const QString &key : {u"4"_s, u"6"_s}) {
        QCoreApplication::postEvent(combo(), new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key));
        QCoreApplication::postEvent(combo(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key));
    }
    QCoreApplication::processEvents();
    QCOMPARE(log.starts, 1);
    QCOMPARE(handOffFile(), QByteArray("\r\n"));
    QCOMPARE(combo()->currentText(), u"4"_s);
    QVERIFY(support::application()->isTerminated());

    QAbstractItemView *list = combo()->view();
    list->setCurrentIndex(combo()->model()->index(2, 0));
    QKeyEvent enter(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    QCOMPARE(log.starts, 1);
    QCOMPARE(handOffFile(), QByteArray("\r\n"));
}

// With a Windows drill.exe, the launcher has Wine made ready once its window
// is drawn, not before, and once only however often it is drawn again.
void Form1Test::wineReadiedOnceAfterFirstPaint()
{
    const handofftest::WindowsDrillOnPath drill;
    QVERIFY(drill.isValid());
    handofftest::ReadyingLog readiedHere;
    TForm1 launcher;
    launcher.setExerciseStart(std::make_unique<HandOffRecorder>(log));
    launcher.setWineReadying(handofftest::recordedReadying(readiedHere));
    launcher.show();
    QVERIFY(readiedHere.programs.isEmpty());
    QVERIFY(QTest::qWaitForWindowExposed(&launcher));
    QTRY_COMPARE(readiedHere.programs.size(), 1);
    QVERIFY(readiedHere.programs.constFirst().endsWith("/drill.exe"));
    launcher.hide();
    launcher.show();
    QVERIFY(QTest::qWaitForWindowExposed(&launcher));
    launcher.repaint();
    QCoreApplication::processEvents();
    QCOMPARE(readiedHere.programs.size(), 1);
    QCOMPARE(log.starts, 0);
}

SUPPORT_TEST_MAIN(Form1Test)

#include "tst_form1.moc"
