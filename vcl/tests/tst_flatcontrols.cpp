// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/application.h>
#include <vcl/flatcombobox.h>
#include <vcl/flatlabel.h>

#include <QAbstractItemView>
#include <QLineEdit>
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
    void firstFocusSelectsText();
    void comboLook_data();
    void comboLook();
    void labelHighlightsWhileHovered();

private:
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
    connect(combo, &vcl::TmxFlatComboBox::changed, this, [this] { changes << combo->currentText(); });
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
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::newRow("down key from no selection") << u"down"_s << u"№1"_s;
    QTest::newRow("up key") << u"up from 3"_s << u"№2"_s;
    QTest::newRow("Enter in the open list") << u"enter in list"_s << u"№2"_s;
    QTest::newRow("same item from the open list") << u"same item in list"_s << u"№3"_s;
    QTest::newRow("backspace at the end") << u"backspace"_s << u"№"_s;
    QTest::newRow("typed character completed") << u"type 2 over all"_s << u"2"_s;
}

void FlatControlsTest::changeFires()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    if (action == u"down") {
        QTest::keyClick(combo, Qt::Key_Down);
    } else if (action == u"up from 3") {
        combo->setItemIndex(2);
        QTest::keyClick(combo, Qt::Key_Up);
    } else if (action == u"enter in list" || action == u"same item in list") {
        if (action == u"same item in list")
            combo->setItemIndex(2);
        else
            combo->setItemIndex(0);
        QTest::keyClick(combo, Qt::Key_F4);
        QVERIFY(combo->view()->isVisible());
        if (action == u"enter in list")
            QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
    } else if (action == u"backspace") {
        combo->lineEdit()->end(false);
        QTest::keyClick(combo, Qt::Key_Backspace);
    } else if (action == u"type 2 over all") {
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo, Qt::Key_2);
    }
    QCOMPARE(changes, QStringList{text});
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
// as an activated item).
void FlatControlsTest::nothingElseFiresChange_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("setting up") << u"setup"_s;
    QTest::newRow("focus leaves the field") << u"focus out"_s;
    QTest::newRow("window loses activation") << u"deactivate"_s;
    QTest::newRow("Enter in the field") << u"enter"_s;
    QTest::newRow("wheel") << u"wheel"_s;
    QTest::newRow("list opened and closed") << u"open and escape"_s;
    QTest::newRow("down key on the last item") << u"down on last"_s;
}

void FlatControlsTest::nothingElseFiresChange()
{
    QFETCH(QString, action);
    if (action == u"setup") {
        combo->setItemIndex(1);
        combo->setEditText(u"№3"_s);
        combo->addItem(u"№5"_s);
        combo->setItemIndex(-1);
    } else if (action == u"focus out") {
        other->setFocus();
        QCOMPARE(QApplication::focusWidget(), other);
    } else if (action == u"deactivate") {
        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    } else if (action == u"enter") {
        QTest::keyClick(combo, Qt::Key_Return);
    } else if (action == u"wheel") {
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(combo, &wheel);
        QCOMPARE(combo->itemIndex(), -1);
    } else if (action == u"open and escape") {
        QTest::keyClick(combo, Qt::Key_F4);
        QTest::keyClick(combo->view(), Qt::Key_Escape);
    } else if (action == u"down on last") {
        combo->setItemIndex(3);
        QTest::keyClick(combo, Qt::Key_Down);
    }
    QCOMPARE(changes, QStringList());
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

int main(int argc, char *argv[])
{
    vcl::TApplication app(argc, argv);
    app.Initialize();
    FlatControlsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_flatcontrols.moc"
