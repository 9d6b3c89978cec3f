// SPDX-License-Identifier: GPL-3.0-or-later
#include <rtl/exception.h>
#include <vcl/flatcombobox.h>
#include <vcl/flatlabel.h>

#include <support/application.h>
#include <support/testmain.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QCursor>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

void hover(QWidget *widget, bool over)
{
    if (over) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

// What the user does to the combo box in the tables below.
enum class Action {
    DownKey,
    UpKeyFromThird,
    EnterInList,
    SameItemInList,
    BackspaceAtEnd,
    TypeOverAll,
    SetUp,
    FocusOut,
    Deactivate,
    EnterInField,
    Wheel,
    OpenAndEscape,
    DownKeyOnLast,
    ClickInList,
};

} // namespace

class FlatControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void changeFires_data();
    void changeFires();
    void nothingElseFiresChange_data();
    void nothingElseFiresChange();
    void pasteStopsAtLineBreak_data();
    void pasteStopsAtLineBreak();
    void failingHandlerStaysOutOfQt_data();
    void failingHandlerStaysOutOfQt();
    void firstFocusSelectsText();
    void comboLook_data();
    void comboLook();
    void labelHighlightsWhileHovered();

private:
    void act(Action action);

    std::unique_ptr<QWidget> window;
    vcl::TmxFlatComboBox *combo = nullptr;
    QLineEdit *other = nullptr;
    QStringList changes; // the field's text at each change event
};

void FlatControlsTest::init()
{
    window = std::make_unique<QWidget>();
    combo = new vcl::TmxFlatComboBox(window.get());
    combo->setGeometry(120, 6, 65, 21);
    // Set up as a layout does: items, no selection, a text.
    combo->addItems({u"№1"_s, u"№2"_s, u"№3"_s, u"№4"_s});
    combo->setItemIndex(-1);
    combo->setEditText(u"№1"_s);
    other = new QLineEdit(window.get());
    other->setGeometry(0, 40, 60, 20);
    changes.clear();
    combo->setOnChange([this] { changes << combo->currentText(); });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    combo->setFocus();
}

void FlatControlsTest::cleanup()
{
    window.reset();
}

// Each user action fires the change event once, when the field already shows
// its result.
void FlatControlsTest::changeFires_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("text");
    QTest::newRow("down key from no selection") << Action::DownKey << u"№1"_s;
    QTest::newRow("up key") << Action::UpKeyFromThird << u"№2"_s;
    QTest::newRow("Enter in the open list") << Action::EnterInList << u"№2"_s;
    QTest::newRow("same item from the open list") << Action::SameItemInList << u"№3"_s;
    QTest::newRow("click in the open list") << Action::ClickInList << u"№4"_s;
    QTest::newRow("backspace at the end") << Action::BackspaceAtEnd << u"№"_s;
    QTest::newRow("typed character completed") << Action::TypeOverAll << u"2"_s;
}

void FlatControlsTest::changeFires()
{
    QFETCH(Action, action);
    QFETCH(QString, text);
    act(action);
    QCOMPARE(changes, QStringList{text});
}

void FlatControlsTest::act(Action action)
{
    switch (action) {
    case Action::DownKey:
        QTest::keyClick(combo, Qt::Key_Down);
        break;
    case Action::UpKeyFromThird:
        combo->setItemIndex(2);
        QTest::keyClick(combo, Qt::Key_Up);
        break;
    case Action::EnterInList:
    case Action::SameItemInList:
        combo->setItemIndex(action == Action::SameItemInList ? 2 : 0);
        QTest::keyClick(combo, Qt::Key_F4);
        QVERIFY(combo->view()->isVisible());
        if (action == Action::EnterInList)
            QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        break;
    case Action::ClickInList: {
        // Opened from the keyboard: a click that opens the list makes it
        // ignore a release within the double-click time.
        QTest::keyClick(combo, Qt::Key_F4);
        QAbstractItemView *list = combo->view();
        QVERIFY(list->isVisible());
        const QRect item = list->visualRect(combo->model()->index(3, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        break;
    }
    case Action::BackspaceAtEnd:
        combo->lineEdit()->end(false);
        QTest::keyClick(combo, Qt::Key_Backspace);
        break;
    case Action::TypeOverAll:
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo, Qt::Key_2);
        break;
    case Action::SetUp:
        combo->setItemIndex(1);
        combo->setEditText(u"№3"_s);
        combo->addItem(u"№5"_s);
        combo->setItemIndex(-1);
        break;
    case Action::FocusOut:
        other->setFocus();
        QCOMPARE(QApplication::focusWidget(), other);
        break;
    case Action::Deactivate: {
        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        break;
    }
    case Action::EnterInField:
        QTest::keyClick(combo, Qt::Key_Return);
        break;
    case Action::Wheel: {
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(combo, &wheel);
        QCOMPARE(combo->itemIndex(), -1);
        break;
    }
    case Action::OpenAndEscape:
        QTest::keyClick(combo, Qt::Key_F4);
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        break;
    case Action::DownKeyOnLast:
        combo->setItemIndex(3);
        QTest::keyClick(combo, Qt::Key_Down);
        break;
    }
}

// The first focus selects the whole text, so the first key replaces it; the
// caret and selection the user leaves survive later focus changes, to another
// control or another window and back.
void FlatControlsTest::firstFocusSelectsText()
{
    QCOMPARE(combo->lineEdit()->selectedText(), u"№1"_s);

    combo->lineEdit()->setCursorPosition(1);
    other->setFocus();
    combo->setFocus();
    QVERIFY(!combo->lineEdit()->hasSelectedText());
    QCOMPARE(combo->lineEdit()->cursorPosition(), 1);

    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(QApplication::focusWidget(), combo);
    QVERIFY(!combo->lineEdit()->hasSelectedText());
    QCOMPARE(combo->lineEdit()->cursorPosition(), 1);
    QVERIFY(changes.isEmpty());
}

// Setting the control up, focus leaving it, Enter and the wheel leave the
// choice to the user: no change event (QComboBox itself reports some of them
// as an activated item), and no item gets selected on the way, so that the
// next Down still picks the first item after any of them but a selection.
void FlatControlsTest::nothingElseFiresChange_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("afterDown");
    QTest::newRow("setting up") << Action::SetUp << QString();
    QTest::newRow("focus leaves the field") << Action::FocusOut << u"№1"_s;
    QTest::newRow("window loses activation") << Action::Deactivate << u"№1"_s;
    QTest::newRow("Enter in the field") << Action::EnterInField << u"№1"_s;
    QTest::newRow("wheel") << Action::Wheel << u"№1"_s;
    QTest::newRow("list opened and closed") << Action::OpenAndEscape << u"№1"_s;
    QTest::newRow("down key on the last item") << Action::DownKeyOnLast << QString();
}

void FlatControlsTest::nothingElseFiresChange()
{
    QFETCH(Action, action);
    QFETCH(QString, afterDown);
    const QString text = combo->currentText();
    act(action);
    QCOMPARE(changes, QStringList());
    if (afterDown.isEmpty())
        return;
    // Back in the field, the window active again: the text is as it was and
    // no item is selected.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    combo->setFocus();
    QCOMPARE(combo->currentText(), text);
    QCOMPARE(combo->itemIndex(), -1);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(changes, QStringList{afterDown});
}

// Text pasted into the field stops at its first line break or NUL, as in a
// one-line field: the rest of the pasted text is dropped, what the field held
// around it stays, and the change fires once with the text as it stands.
void FlatControlsTest::pasteStopsAtLineBreak_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("caret"); // -1: the whole text selected
    QTest::addColumn<QString>("text");
    QTest::newRow("LF over the whole text") << u"a\nb"_s << -1 << u"a"_s;
    QTest::newRow("CR LF") << u"5\r\n6"_s << -1 << u"5"_s;
    QTest::newRow("NUL") << QString(u"x\0y"_s) << -1 << u"x"_s;
    QTest::newRow("line break first") << u"\n7"_s << -1 << QString();
    QTest::newRow("inside the text") << u"ab\ncd"_s << 1 << u"№ab1"_s;
    QTest::newRow("one line unchanged") << u"ab"_s << 1 << u"№ab1"_s;
}

void FlatControlsTest::pasteStopsAtLineBreak()
{
    QFETCH(QString, pasted);
    QFETCH(int, caret);
    QFETCH(QString, text);
    if (caret < 0)
        combo->lineEdit()->selectAll();
    else
        combo->lineEdit()->setCursorPosition(caret);
    QGuiApplication::clipboard()->setText(pasted);
    QCOMPARE(QGuiApplication::clipboard()->text(), pasted);
    QTest::keyClick(combo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(combo->currentText(), text);
    QCOMPARE(changes, QStringList{text});
}

// A change handler that throws is reported in one error box, and what Qt does
// around the change runs to its end all the same: the list closes, the field
// shows the pick, the combo box reports the activated item's text, and the
// field keeps its flat look once the pointer is elsewhere.
void FlatControlsTest::failingHandlerStaysOutOfQt_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromList");
    QTest::newRow("click in the open list") << Action::ClickInList << u"№4"_s << true;
    QTest::newRow("Enter in the open list") << Action::EnterInList << u"№2"_s << true;
    QTest::newRow("down key") << Action::DownKey << u"№1"_s << false;
    QTest::newRow("typed character") << Action::TypeOverAll << u"2"_s << false;
}

void FlatControlsTest::failingHandlerStaysOutOfQt()
{
    QFETCH(Action, action);
    QFETCH(QString, text);
    QFETCH(bool, fromList);
    int runs = 0;
    combo->setOnChange([&runs] {
        ++runs;
        throw rtl::Exception(u"File access denied"_s);
    });
    QSignalSpy textActivated(combo, &QComboBox::textActivated);
    // The real box, with its own event loop inside Qt's handling of the
    // change.
    support::RealErrorBoxes boxes;
    // The pointer came over the field, then went to the list or the box,
    // which keep the field from hearing that it left.
    hover(combo, true);
    QCursor::setPos(combo->mapToGlobal(QPoint(combo->width() / 2, 200)));
    act(action);
    QCOMPARE(runs, 1);
    const QList<support::ErrorBox> shown = boxes.take();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).text, u"File access denied."_s);
    QCOMPARE(combo->currentText(), text);
    QVERIFY(!combo->view()->isVisible());
    if (fromList)
        QVERIFY(!textActivated.isEmpty());
    QVERIFY(combo->drawsFlat());
}

// Flat: a one-pixel frame in the border colour, then one in the control's own
// colour. Hovering shows the ordinary sunken 3-D edge, unless the list is open
// or activate is off.
void FlatControlsTest::comboLook_data()
{
    QTest::addColumn<bool>("flat");
    QTest::addColumn<bool>("showBorder");
    QTest::addColumn<bool>("activate");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("listOpen");
    QTest::addColumn<bool>("drawnFlat");
    QTest::newRow("idle") << true << true << true << false << false << true;
    QTest::newRow("hovered") << true << true << true << true << false << false;
    QTest::newRow("hovered, list open") << true << true << true << true << true << true;
    QTest::newRow("hovered, activate off") << true << true << false << true << false << true;
    QTest::newRow("not flat") << false << true << true << false << false << false;
    QTest::newRow("no border") << true << false << true << false << false << false;
}

void FlatControlsTest::comboLook()
{
    QFETCH(bool, flat);
    QFETCH(bool, showBorder);
    QFETCH(bool, activate);
    QFETCH(bool, hovered);
    QFETCH(bool, listOpen);
    QFETCH(bool, drawnFlat);
    combo->setFlat(flat);
    combo->setShowBorder(showBorder);
    combo->setActivate(activate);
    hover(combo, hovered);
    if (listOpen)
        combo->showPopup();
    QCOMPARE(combo->drawsFlat(), drawnFlat);

    const QImage image = combo->grab().toImage();
    // The middle of a logical pixel, on screens of any scale.
    auto pixel = [&image](int x, int y) {
        const qreal ratio = image.devicePixelRatio();
        return image.pixel(int((x + 0.5) * ratio), int((y + 0.5) * ratio));
    };
    const QRgb corner = pixel(combo->width() - 1, combo->height() - 1);
    const QRgb inner = pixel(1, 1);
    const QRgb border = combo->palette().color(QPalette::Dark).rgb();
    const QRgb own = combo->palette().color(QPalette::Base).rgb();
    if (drawnFlat) {
        QCOMPARE(corner, border);
        QCOMPARE(inner, own);
    } else {
        QVERIFY(corner != border || inner != own);
    }
    combo->hidePopup();
}

// Text in the font colour, and in the highlighted text colour while the
// mouse is over the label (colours set apart so that the pixels tell).
void FlatControlsTest::labelHighlightsWhileHovered()
{
    auto *label = new vcl::TmxFlatLabel(window.get());
    label->setGeometry(0, 8, 115, 13);
    label->setText(u"Карэкцыйны  набор №"_s);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::blue);
    palette.setColor(QPalette::HighlightedText, Qt::red);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->show();
    // Pixels where blue, or red, clearly wins.
    auto pixels = [label](int channel) {
        const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int value = channel == 0 ? qRed(p) : qBlue(p);
                const int other = channel == 0 ? qBlue(p) : qRed(p);
                count += value > 200 && other < 100;
            }
        }
        return count;
    };
    const int red = 0, blue = 2;
    // Wherever earlier tests left the pointer, it starts outside.
    hover(label, false);
    QVERIFY(pixels(blue) > 50);
    QCOMPARE(pixels(red), 0);
    hover(label, true);
    QVERIFY(pixels(red) > 50);
    QCOMPARE(pixels(blue), 0);
    hover(label, false);
    QVERIFY(pixels(blue) > 50);
}

SUPPORT_TEST_MAIN(FlatControlsTest)

#include "tst_flatcontrols.moc"
