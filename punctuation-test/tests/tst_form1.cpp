// SPDX-License-Identifier: GPL-3.0-or-later
#include <punctuation-test/backgroundstart.h>
#include <punctuation-test/form1.h>
#include <vcl/memo.h>

#include <vcl/application.h>
#include <rtl/exception.h>
#include <process/startwatch.h>

#include <support/application.h>
#include <support/controls.h>
#include <fixtures/programs.h>
#include <support/testmain.h>

#include <handofftest/handofflog.h>
#include <handofftest/readyinglog.h>

#include <QAccessible>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString rightAnswer = u"Адказ правільны"_s;
const QString setLinePrefix = u"НАБОР ДЛЯ КАРЭКЦЫІ № "_s;
// Correction set practised by each item, in item order.
constexpr int correctionSets[] = {1, 4, 1, 6, 3, 5, 7, 3, 2, 2};
static_assert(std::size(correctionSets) == TForm1::ItemCount);

// The item numbers, 1 to TForm1::ItemCount.
QList<int> allItems()
{
    QList<int> numbers;
    for (int item = 1; item <= TForm1::ItemCount; ++item)
        numbers << item;
    return numbers;
}

// What happened to the exercise program: for each start, the bytes "1.txt"
// held then.
using StartLog = QByteArrayList;

// Records the starts in place of doing them.
class StartRecorder : public handoff::ExerciseStart
{
public:
    explicit StartRecorder(StartLog &log)
        : m_log(log)
    {
    }

    void startExercise() override
    {
        QFile file(QStringLiteral("1.txt"));
        m_log << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>"));
    }

private:
    StartLog &m_log;
};

// A stand-in drill.exe that runs until the file beside it named
// drill.exe.go appears, or it is gone itself with its test's folder (30 s at
// most), so that no test needs to signal it.
const QByteArray untilGo = fixtures::untilGo("\"$0.go\"", "\"$0\"");

using fixtures::uncollectedChild;

// How the learner activates a result.
enum class Activation {
    DoubleClick, // two presses of the left button in quick succession
    TwoClicks, // two single clicks, too far apart for a double click
    RightDoubleClick,
    Enter,
    KeypadEnter,
    ShiftEnter,
    EnterHeld, // one press, then the key's repeats, then its release
    EnterHeldOnX11, // the repeats as X11 may give them: unmarked release and
                    // press pairs, each pair at one moment
    EnterTwice, // pressed and let go twice
};

} // namespace

Q_DECLARE_METATYPE(Activation)

class Form1Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsAnswering();
    void itemsAreTheWindows();
    void resultsMadeWhenNeeded_data();
    void resultsMadeWhenNeeded();
    void itemContent();
    void checking_data();
    void checking();
    void checkedStateIsFinal();
    void wineReadiedWhenResultsNameASet_data();
    void wineReadiedWhenResultsNameASet();
    void widenedWindowStaysOnScreen_data();
    void widenedWindowStaysOnScreen();
    void buttonIdleWhileErrorBoxIsUp();
    void focusAndTabChain();
    void keyboardOnly_data();
    void keyboardOnly();
    void screenReaderNames();
    void screenReaderReadsWholeMemo();
    void resultsFocusChain_data();
    void resultsFocusChain();
    void screenReaderStartedAfterChecking();
    void focusedResultMarked_data();
    void focusedResultMarked();
    void activations_data();
    void activations();
    void enterHeldThroughChecking();
    void handOffFailuresTold_data();
    void handOffFailuresTold();
    void watchedStart_data();
    void watchedStart();
    void oneStartAtATime_data();
    void oneStartAtATime();
    void pointerAndTooltip();
    void screenReaderHearsEnterStarts();
    void rulesLaidOutAheadForScreenReader();
    void everyMemoLineVisible();
    void captionsFit();

private:
    template<typename T>
    T *control(const QString &name) const
    {
        return support::control<T>(form.get(), name);
    }
    // The controls of item 1 to TForm1::ItemCount.
    QCheckBox *answerBox(int item) const { return form->items().at(item - 1).answer; }
    vcl::TMemo *sentenceMemo(int item) const { return form->items().at(item - 1).sentence; }
    vcl::TMemo *ruleMemo(int item) const { return form->items().at(item - 1).rule; }
    QStringList originalRule(int item) const { return originalRules.at(item - 1); }
    void check() { QTest::mouseClick(control<QPushButton>(u"Button1"_s), Qt::LeftButton); }
    // Ticks box 1 and checks with the keyboard alone, from the focus at start:
    // Space, Tab to the button, then pressKey on it.
    void checkByKeyboard(Qt::Key pressKey = Qt::Key_Return)
    {
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        for (int step = 0; step < TForm1::ItemCount; ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control<QPushButton>(u"Button1"_s));
        QTest::keyClick(QApplication::focusWidget(), pressKey);
        QTRY_VERIFY(control<QGroupBox>(u"GroupBox2"_s)->isVisible());
    }
    // The widgets the focus visits on the given key presses.
    QList<QWidget *> visit(Qt::Key key, Qt::KeyboardModifiers modifiers, int steps)
    {
        QList<QWidget *> visited;
        for (int step = 0; step < steps; ++step) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            visited << QApplication::focusWidget();
        }
        return visited;
    }

    // Activates the result of the item as the learner would.
    void activate(Activation how, int item);

    QString startFolder;
    std::unique_ptr<QTemporaryDir> workFolder;
    StartLog starts;
    std::unique_ptr<TForm1> form;
    QList<QStringList> originalRules;
    handofftest::ReadyingLog readied;
};

void Form1Test::init()
{
    startFolder = QDir::currentPath();
    workFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(workFolder->isValid());
    QVERIFY(QDir::setCurrent(workFolder->path()));
    starts.clear();
    form = std::make_unique<TForm1>();
    form->setExerciseStart(std::make_unique<StartRecorder>(starts));
    readied = {};
    form->setWineReadying(handofftest::recordedReadying(readied));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    originalRules.clear();
    for (const TForm1::Item &item : form->items())
        originalRules << item.rule->lines();
}

void Form1Test::cleanup()
{
    form.reset();
    QAccessible::setActive(false);
    QVERIFY(QDir::setCurrent(startFolder));
    workFolder.reset();
    QCOMPARE(support::application()->takeErrorTexts(), QStringList());
}

void Form1Test::startsAnswering()
{
    SUPPORT_COMPARE_TEXT(form->windowTitle(), u"Тэст па пунктуацыі"_s);
    QCOMPARE(form->size(), QSize(401, 617));
    QVERIFY(control<QGroupBox>(u"GroupBox1"_s)->isVisible());
    QVERIFY(!control<QGroupBox>(u"GroupBox2"_s)->isVisible());
    QVERIFY(control<QPushButton>(u"Button1"_s)->isEnabled());
    for (const TForm1::Item &item : form->items()) {
        QVERIFY(!item.answer->isChecked());
        SUPPORT_COMPARE_TEXT(item.answer->text(), u"Правільна"_s);
    }
}

// The item list holds every answer box and memo of the window once, in the
// order of their names: item n has CheckBoxn and Memon, and its rule is the
// memo TForm1::ItemCount places on.
void Form1Test::itemsAreTheWindows()
{
    QList<QObject *> listed;
    int n = 0;
    for (const TForm1::Item &item : form->items()) {
        ++n;
        QCOMPARE(item.answer->objectName(), u"CheckBox%1"_s.arg(n));
        QCOMPARE(item.sentence->objectName(), u"Memo%1"_s.arg(n));
        QCOMPARE(item.rule->objectName(), u"Memo%1"_s.arg(n + TForm1::ItemCount));
        listed << item.answer << item.sentence << item.rule;
    }
    QList<QObject *> inWindow;
    for (QObject *box : form->findChildren<QCheckBox *>())
        inWindow << box;
    for (QObject *memo : form->findChildren<vcl::TMemo *>())
        inWindow << memo;
    const auto byAddress = [](QList<QObject *> objects) {
        std::sort(objects.begin(), objects.end());
        return objects;
    };
    QCOMPARE(byAddress(inWindow), byAddress(listed));
}

// The results panel's memos are not made at start, only when checking or a
// screen reader needs them; then they are the rules the items list, in the
// panel, with their text.
void Form1Test::resultsMadeWhenNeeded_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::newRow("checking") << false;
    QTest::newRow("screen reader") << true;
}

void Form1Test::resultsMadeWhenNeeded()
{
    QFETCH(bool, screenReader);
    TForm1 untouched;
    untouched.setExerciseStart(std::make_unique<StartRecorder>(starts));
    untouched.show();
    QVERIFY(QTest::qWaitForWindowExposed(&untouched));
    auto *panel = support::control<QGroupBox>(&untouched, u"GroupBox2"_s);
    QCOMPARE(untouched.findChildren<vcl::TMemo *>().size(), TForm1::ItemCount);
    QVERIFY(panel->findChildren<vcl::TMemo *>().isEmpty());

    if (screenReader)
        QAccessible::setActive(true);
    else
        untouched.Button1Click();
    const QList<vcl::TMemo *> made = panel->findChildren<vcl::TMemo *>();
    QCOMPARE(made.size(), TForm1::ItemCount);
    QCOMPARE(untouched.findChildren<vcl::TMemo *>().size(), 2 * TForm1::ItemCount);
    for (int item = 1; item <= TForm1::ItemCount; ++item) {
        vcl::TMemo *rule = untouched.items().at(item - 1).rule;
        QVERIFY(made.contains(rule));
        QCOMPARE(rule->lines(), originalRule(item));
        QCOMPARE(rule->isVisible(), !screenReader);
    }
}

void Form1Test::itemContent()
{
    // The lines of each item's sentence and rule, in item order: a memo
    // that loses or gains a line fails here. A rule's last line names the
    // item's correction set.
    struct MemoLines
    {
        int sentence;
        int rule;
    };
    constexpr MemoLines lines[] = {{2, 3}, {3, 3}, {3, 4}, {2, 3}, {2, 3}, {2, 3}, {2, 4}, {2, 3}, {2, 2}, {2, 3}};
    static_assert(std::size(lines) == TForm1::ItemCount);
    for (int item = 1; item <= TForm1::ItemCount; ++item) {
        const QByteArray where = "item " + QByteArray::number(item);
        QVERIFY2(sentenceMemo(item)->lines().size() == lines[item - 1].sentence, where.constData());
        QVERIFY2(originalRule(item).size() == lines[item - 1].rule, where.constData());
        QCOMPARE(originalRule(item).last(), setLinePrefix + QString::number(correctionSets[item - 1]));
    }
    // Blanks that belong to the text, straight quotes, Cyrillic "ХХ".
    SUPPORT_COMPARE_TEXT(originalRule(3).at(2), u"больш доўгай паўзай. "_s);
    QCOMPARE(sentenceMemo(3)->lines(),
             (QStringList{u"Чарнобыльская аварыя - самая буйная  тэхнагенная "_s,
                          u"катастрофа \u0425\u0425 ст. -  падзяліла гісторыю чалавецтва на "_s,
                          u"\"дачарнобыльскую\" і \"паслячарнобыльскую\" эпохі."_s}));
    SUPPORT_COMPARE_TEXT(sentenceMemo(1)->lines().at(1), u"катастрофамі, нечаканымі, згубнымі з'явамі."_s);
    SUPPORT_COMPARE_TEXT(sentenceMemo(7)->lines().at(1), u"\"мірны атам\"..."_s);
}

void Form1Test::checking_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::newRow("nothing ticked") << QList<int>{};
    QTest::newRow("all ticked") << allItems();
    QTest::newRow("only item 3") << QList<int>{3};
    QTest::newRow("mixed") << QList<int>{1, 2, 5, 8, 10};
}

void Form1Test::checking()
{
    QFETCH(QList<int>, ticked);
    for (int item : ticked)
        QTest::mouseClick(answerBox(item), Qt::LeftButton);
    check();

    for (int item = 1; item <= TForm1::ItemCount; ++item) {
        const QStringList expected = ticked.contains(item) ? QStringList{rightAnswer} : originalRule(item);
        QCOMPARE(ruleMemo(item)->lines(), expected);
    }
    QVERIFY(!control<QPushButton>(u"Button1"_s)->isEnabled());
    QVERIFY(control<QGroupBox>(u"GroupBox2"_s)->isVisible());
    QCOMPARE(form->size(), QSize(769, 617));
}

void Form1Test::wineReadiedWhenResultsNameASet_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<int>("readyings");
    QTest::newRow("nothing ticked: every result names a set") << QList<int>{} << 1;
    QTest::newRow("only item 3: nine sets") << QList<int>{3} << 1;
    QTest::newRow("all ticked: no set") << allItems() << 0;
}

// With a Windows drill.exe, results that name a set have Wine made ready
// while the learner reads them, once, however often checking is asked for.
void Form1Test::wineReadiedWhenResultsNameASet()
{
    QFETCH(QList<int>, ticked);
    QFETCH(int, readyings);
    const handofftest::WindowsDrillOnPath drill;
    QVERIFY(drill.isValid());
    for (int item : ticked)
        QTest::mouseClick(answerBox(item), Qt::LeftButton);
    QVERIFY(readied.programs.isEmpty());
    check();
    form->Button1Click();
    QCOMPARE(readied.programs.size(), readyings);
    QVERIFY(starts.isEmpty());
}

// After checking nothing goes back: boxes still tick, but nothing on screen
// follows them, and the button no longer reacts.
void Form1Test::checkedStateIsFinal()
{
    QTest::mouseClick(answerBox(2), Qt::LeftButton);
    check();
    const QPoint topLeft = form->pos();

    QTest::mouseClick(answerBox(2), Qt::LeftButton);
    QTest::mouseClick(answerBox(4), Qt::LeftButton);
    QVERIFY(answerBox(4)->isChecked());
    check();
    QTest::keyClick(control<QPushButton>(u"Button1"_s), Qt::Key_Space);
    QTest::keyClick(control<QPushButton>(u"Button1"_s), Qt::Key_Return);

    QCOMPARE(ruleMemo(2)->lines(), QStringList{rightAnswer});
    QCOMPARE(ruleMemo(4)->lines(), originalRule(4));
    QCOMPARE(form->size(), QSize(769, 617));
    QCOMPARE(form->pos(), topLeft);
}

// Checking widens the window to the right, its left edge kept, where the
// widened window fits on the screen; where it would run off the screen's
// right edge (a 1024x768 screen), it moves left just enough, and no higher
// or lower.
void Form1Test::widenedWindowStaysOnScreen_data()
{
    QTest::addColumn<bool>("room");
    QTest::newRow("room on the right") << true;
    QTest::newRow("too little room on the right") << false;
}

void Form1Test::widenedWindowStaysOnScreen()
{
    QFETCH(bool, room);
    const QRect screen = form->screen()->geometry();
    const int margin = (screen.width() - 769) / 2;
    if (margin < 2)
        QSKIP("the screen is narrower than the checked window");
    const QPoint before(screen.left() + (room ? margin : screen.width() - 401 - margin), form->frameGeometry().top());
    form->move(before);
    QTRY_COMPARE(form->frameGeometry().topLeft(), before);
    check();
    QCOMPARE(form->size(), QSize(769, 617));
    const QRect frame = form->frameGeometry();
    if (room)
        QCOMPARE(frame.topLeft(), before);
    else
        QCOMPARE(frame.topLeft(), QPoint(screen.right() + 1 - frame.width(), before.y()));
}

// While an error box is up no handler runs, the button's included: its
// click goes through the layer's handler wrapper like every other event.
void Form1Test::buttonIdleWhileErrorBoxIsUp()
{
    auto *button = control<QPushButton>(u"Button1"_s);
    support::RealErrorBoxes boxes([button] { button->click(); });
    vcl::callEventHandler([] { throw rtl::Exception(u"File access denied"_s); });
    QCOMPARE(boxes.take().size(), 1);
    QVERIFY(!control<QGroupBox>(u"GroupBox2"_s)->isVisible());
    QVERIFY(button->isEnabled());

    button->click();
    QVERIFY(control<QGroupBox>(u"GroupBox2"_s)->isVisible());
}

void Form1Test::focusAndTabChain()
{
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), answerBox(1));

    QList<QWidget *> expected;
    for (int item = 2; item <= TForm1::ItemCount; ++item)
        expected << answerBox(item);
    expected << control<QPushButton>(u"Button1"_s) << answerBox(1);
    QCOMPARE(visit(Qt::Key_Tab, Qt::NoModifier, TForm1::ItemCount + 1), expected);
}

// The whole test with the keyboard alone: Space ticks the focused box, Tab
// moves on, and Space or Enter on the button checks.
void Form1Test::keyboardOnly_data()
{
    QTest::addColumn<Qt::Key>("pressKey");
    QTest::newRow("space") << Qt::Key_Space;
    QTest::newRow("return") << Qt::Key_Return;
    QTest::newRow("keypad enter") << Qt::Key_Enter;
}

void Form1Test::keyboardOnly()
{
    QFETCH(Qt::Key, pressKey);
    checkByKeyboard(pressKey);

    QCOMPARE(ruleMemo(1)->lines(), QStringList{rightAnswer});
    for (int item = 2; item <= TForm1::ItemCount; ++item)
        QCOMPARE(ruleMemo(item)->lines(), originalRule(item));
}

// Each box is named with its item's number before its visible caption and
// describes its sentence.
void Form1Test::screenReaderNames()
{
    for (int item = 1; item <= TForm1::ItemCount; ++item) {
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(answerBox(item));
        SUPPORT_COMPARE_TEXT(box->text(QAccessible::Name), u"Сказ %1, Правільна"_s.arg(item));
        SUPPORT_COMPARE_TEXT(box->text(QAccessible::Description), sentenceMemo(item)->lines().join(QString()));
        SUPPORT_COMPARE_TEXT(QAccessible::queryAccessibleInterface(ruleMemo(item))->text(QAccessible::Name),
                 u"Вынік %1"_s.arg(item));
    }
}

// A screen reader reads "the line at the caret" of a memo that takes the
// focus; that line is the memo's whole text, from any offset.
void Form1Test::screenReaderReadsWholeMemo()
{
    check();
    for (int item : {3, 4, 9}) {
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(ruleMemo(item))->textInterface();
        QVERIFY(text);
        const QString whole = originalRule(item).join(u'\n');
        QCOMPARE(text->characterCount(), whole.size());
        for (int offset : {0, int(whole.size()) / 2, int(whole.size()) - 1}) {
            int start = -1, end = -1;
            SUPPORT_COMPARE_TEXT(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), whole);
            QCOMPARE(start, 0);
            QCOMPARE(end, whole.size());
        }
    }
}

// After checking with the keyboard (box 1 ticked): while a screen reader
// runs, the focus goes to the first result and Tab and Shift+Tab go through
// the ten results; without one, the focus stays on the first box, and Tab and
// Shift+Tab go through the boxes and the nine results that name a set (the
// button is disabled).
void Form1Test::resultsFocusChain_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::newRow("screen reader") << true;
    QTest::newRow("no screen reader") << false;
}

void Form1Test::resultsFocusChain()
{
    QFETCH(bool, screenReader);
    QAccessible::setActive(screenReader);
    checkByKeyboard();

    QList<QWidget *> rules, boxes;
    for (int item = 1; item <= TForm1::ItemCount; ++item) {
        rules << ruleMemo(item);
        boxes << answerBox(item);
        QCOMPARE(ruleMemo(item)->tabStop(), screenReader || item != 1);
        QVERIFY(ruleMemo(item)->isReadOnly());
    }
    if (screenReader) {
        QCOMPARE(QApplication::focusWidget(), ruleMemo(1));
        QCOMPARE(visit(Qt::Key_Tab, Qt::NoModifier, TForm1::ItemCount), rules.mid(1) + boxes.mid(0, 1));
        QList<QWidget *> back(rules.rbegin(), rules.rend());
        QCOMPARE(visit(Qt::Key_Tab, Qt::ShiftModifier, TForm1::ItemCount + 1), back << boxes.last());
    } else {
        QCOMPARE(QApplication::focusWidget(), answerBox(1));
        QCOMPARE(visit(Qt::Key_Tab, Qt::NoModifier, 2 * TForm1::ItemCount - 1),
                 boxes.mid(1) + rules.mid(1) + boxes.mid(0, 1));
        QList<QWidget *> back(rules.rbegin(), rules.rend() - 1);
        QCOMPARE(visit(Qt::Key_Tab, Qt::ShiftModifier, TForm1::ItemCount), back << boxes.last());
    }
}

// A screen reader that starts after checking finds the rules as tab stops.
void Form1Test::screenReaderStartedAfterChecking()
{
    checkByKeyboard();
    QCOMPARE(QApplication::focusWidget(), answerBox(1));
    QAccessible::setActive(true);
    QCOMPARE(visit(Qt::Key_Tab, Qt::ShiftModifier, 1), QList<QWidget *>{ruleMemo(TForm1::ItemCount)});
    QAccessible::setActive(false);
    QVERIFY(!ruleMemo(1)->tabStop());
}

// The focused result shows in the selection colours; the others keep the
// panel's face colour. Without a screen reader, so does a result that names
// a set; "Адказ правільны" takes the focus by a click as before, unmarked.
void Form1Test::focusedResultMarked_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::newRow("screen reader") << true;
    QTest::newRow("no screen reader") << false;
}

void Form1Test::focusedResultMarked()
{
    QFETCH(bool, screenReader);
    QAccessible::setActive(screenReader);
    checkByKeyboard();
    const QColor mark = ruleMemo(1)->palette().color(QPalette::Highlight);
    const auto shows = [&](int item, const QColor &colour) {
        const QImage image = ruleMemo(item)->grab().toImage();
        return image.pixelColor(image.width() - 2, image.height() - 2) == colour;
    };
    if (!screenReader) {
        for (int item = 1; item <= TForm1::ItemCount; ++item)
            QVERIFY(!shows(item, mark));
        QTest::mouseClick(ruleMemo(1)->viewport(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), ruleMemo(1));
    }
    QCOMPARE(shows(1, mark), screenReader);
    QVERIFY(!shows(2, mark));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ruleMemo(2));
    QVERIFY(!shows(1, mark));
    QVERIFY(shows(2, mark));
}

void Form1Test::activate(Activation how, int item)
{
    vcl::TMemo *result = ruleMemo(item);
    // Double clicks as the windowing system gives them, through the window,
    // so that the two presses become a double click where they would.
    QWindow *window = form->windowHandle();
    const QPoint at = result->viewport()->mapTo(form.get(), result->viewport()->rect().center());
    // Enter pressed or let go, at a time in milliseconds.
    const auto enter = [result](QEvent::Type type, bool repeat, quint64 time) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, u"\r"_s, repeat);
        event.setTimestamp(time);
        QApplication::sendEvent(result, &event);
    };
    switch (how) {
    case Activation::DoubleClick:
        // A hidden result gets the double click as an event sent to it.
        if (result->isVisible())
            QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        else
            QTest::mouseDClick(result->viewport(), Qt::LeftButton);
        break;
    case Activation::TwoClicks:
        // QTest keeps separate clicks further apart than a double click.
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        break;
    case Activation::RightDoubleClick:
        QTest::mouseDClick(window, Qt::RightButton, {}, at);
        break;
    case Activation::Enter:
        QTest::keyClick(result, Qt::Key_Return);
        break;
    case Activation::KeypadEnter:
        QTest::keyClick(result, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case Activation::ShiftEnter:
        QTest::keyClick(result, Qt::Key_Return, Qt::ShiftModifier);
        break;
    case Activation::EnterHeld:
        enter(QEvent::KeyPress, false, 1000);
        for (quint64 time = 1500; time < 1700; time += 40)
            enter(QEvent::KeyPress, true, time);
        enter(QEvent::KeyRelease, false, 1720);
        break;
    case Activation::EnterHeldOnX11:
        enter(QEvent::KeyPress, false, 1000);
        for (quint64 time = 1500; time < 1700; time += 40) {
            enter(QEvent::KeyRelease, false, time);
            enter(QEvent::KeyPress, false, time);
        }
        enter(QEvent::KeyRelease, false, 1720);
        break;
    case Activation::EnterTwice:
        enter(QEvent::KeyPress, false, 1000);
        enter(QEvent::KeyRelease, false, 1080);
        enter(QEvent::KeyPress, false, 1200);
        enter(QEvent::KeyRelease, false, 1280);
        break;
    }
    QCoreApplication::processEvents();
}

// A result that names a set starts it once per activation, with the set's
// digit in "1.txt"; "Адказ правільны" and the results before checking start
// nothing. The test stays open.
void Form1Test::activations_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("item");
    QTest::addColumn<Activation>("how");
    QTest::addColumn<StartLog>("expected");

    // Box 1 is ticked before checking.
    QTest::newRow("double click on result 2") << true << 2 << Activation::DoubleClick << StartLog{"4\r\n"};
    QTest::newRow("double click on result 7") << true << 7 << Activation::DoubleClick << StartLog{"7\r\n"};
    QTest::newRow("Enter on result 4") << true << 4 << Activation::Enter << StartLog{"6\r\n"};
    QTest::newRow("keypad Enter on result 9") << true << 9 << Activation::KeypadEnter << StartLog{"2\r\n"};
    QTest::newRow("Enter held on result 5") << true << 5 << Activation::EnterHeld << StartLog{"3\r\n"};
    QTest::newRow("Enter held on result 5, X11's repeats")
        << true << 5 << Activation::EnterHeldOnX11 << StartLog{"3\r\n"};
    QTest::newRow("Enter twice on result 6") << true << 6 << Activation::EnterTwice << StartLog{"5\r\n", "5\r\n"};
    QTest::newRow("two single clicks") << true << 2 << Activation::TwoClicks << StartLog{};
    QTest::newRow("right double click") << true << 2 << Activation::RightDoubleClick << StartLog{};
    QTest::newRow("Shift+Enter") << true << 2 << Activation::ShiftEnter << StartLog{};
    QTest::newRow("double click on a right answer") << true << 1 << Activation::DoubleClick << StartLog{};
    QTest::newRow("Enter on a right answer") << true << 1 << Activation::Enter << StartLog{};
    QTest::newRow("double click before checking") << false << 2 << Activation::DoubleClick << StartLog{};
    QTest::newRow("Enter before checking") << false << 2 << Activation::Enter << StartLog{};
}

void Form1Test::activations()
{
    QFETCH(bool, checked);
    QFETCH(int, item);
    QFETCH(Activation, how);
    QFETCH(StartLog, expected);
    QTest::mouseClick(answerBox(1), Qt::LeftButton);
    if (checked)
        check();

    activate(how, item);
    QCOMPARE(starts, expected);
    if (expected.isEmpty())
        QVERIFY(!QFile::exists(u"1.txt"_s));
    QVERIFY(form->isVisible());
    QCOMPARE(ruleMemo(item)->lines(), item == 1 ? QStringList{rightAnswer} : originalRule(item));

    // The test stays: the next set starts as well, and replaces the file.
    if (checked) {
        activate(Activation::DoubleClick, TForm1::ItemCount);
        QCOMPARE(starts, expected << QByteArray::number(correctionSets[TForm1::ItemCount - 1]) + "\r\n");
        QVERIFY(form->isVisible());
    }
}

// While a screen reader runs, Enter on "Праверыць!" moves the focus to the
// first result, which names set 1 here: the key held down from the button
// on starts nothing; a new press starts the set.
void Form1Test::enterHeldThroughChecking()
{
    QAccessible::setActive(true);
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *button = control<QPushButton>(u"Button1"_s);
    button->setFocus(Qt::TabFocusReason);
    const auto enter = [](bool repeat) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s, repeat);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    };
    enter(false);
    const bool shown = QTest::qWaitFor(
        [&] {
            if (control<QGroupBox>(u"GroupBox2"_s)->isVisible())
                return true;
            enter(true);
            return false;
        },
        5000);
    QVERIFY2(shown, "the results did not show within 5 s of Enter held on «Праверыць!»");
    QCOMPARE(QApplication::focusWidget(), ruleMemo(1));
    for (int repeat = 0; repeat < 5; ++repeat)
        enter(true);
    QCOMPARE(starts, StartLog{});
    enter(false);
    QCOMPARE(starts, StartLog{"1\r\n"});
}

// A hand-off that fails is told in the application's error box, as the
// launcher tells it, and the test stays for another try.
void Form1Test::handOffFailuresTold_data()
{
    QTest::addColumn<bool>("folderAtFile");
    QTest::addColumn<bool>("realStart");
    QTest::addColumn<QString>("text");
    QTest::addColumn<StartLog>("expected");
    QTest::newRow("1.txt is a folder") << true << false << u"File access denied."_s << StartLog{};
    QTest::newRow("no drill.exe") << false << true << handoff::ExerciseProgram::startFailureText(wine::StartResult::NotFound) << StartLog{};
}

void Form1Test::handOffFailuresTold()
{
    QFETCH(bool, folderAtFile);
    QFETCH(bool, realStart);
    QFETCH(QString, text);
    QFETCH(StartLog, expected);
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    if (realStart) {
        // The real start, with nothing on PATH (nor in the test's own folder).
        form->setExerciseStart(std::make_unique<BackgroundExerciseStart>(form.get()));
        qputenv("PATH", QFile::encodeName(emptyPath.path()));
    }
    if (folderAtFile)
        QVERIFY(QDir().mkdir(u"1.txt"_s));
    check();

    activate(Activation::DoubleClick, 2);
    qputenv("PATH", path);
    QCOMPARE(support::application()->takeErrorTexts(), QStringList{text});
    QCOMPARE(starts, expected);
    QVERIFY(form->isVisible());
    if (!folderAtFile) {
        QFile file(u"1.txt"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("4\r\n"));
    }

    // Once the cause is gone, the next try starts the set.
    QVERIFY(QDir().rmdir(u"1.txt"_s) || !folderAtFile);
    form->setExerciseStart(std::make_unique<StartRecorder>(starts));
    activate(Activation::Enter, 2);
    QCOMPARE(starts, StartLog{"4\r\n"});
}

// The real start of a stand-in drill.exe, watched while the test stays open
// and usable: one that ends at once with an error or a signal is told in the
// box once it has ended; one that ends with 0, or keeps running past the
// watch, is a start that worked. The window is never hidden, and the
// stand-in is collected when it ends.
void Form1Test::watchedStart_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("text");
    QTest::newRow("ends at once with 3") << QByteArray("exit 3") << handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Exited, 3, false);
    QTest::newRow("killed at once") << QByteArray("kill -KILL $$") << handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Killed, 9, false);
    QTest::newRow("ends at once with 0") << QByteArray("exit 0") << QString();
    QTest::newRow("keeps running") << untilGo << QString();
}

void Form1Test::watchedStart()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, text);
    QTemporaryDir bin;
    QFile drill(bin.filePath(u"drill.exe"_s));
    QVERIFY(drill.open(QIODevice::WriteOnly));
    drill.write("#!/bin/sh\necho $$ >\"$0.pid\"\n" + script + '\n');
    drill.close();
    QVERIFY(drill.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    constexpr auto watchTime = std::chrono::milliseconds(300);
    form->setExerciseStart(std::make_unique<BackgroundExerciseStart>(form.get(), handoff::ExerciseProgram(watchTime)));
    check();

    // Past this the watch time is over, with room for a timer's slack.
    const QDeadlineTimer watchOver(watchTime + std::chrono::milliseconds(250));
    activate(Activation::DoubleClick, 2);
    qputenv("PATH", path);
    QVERIFY(form->isVisible());
    QFile pidFile(drill.fileName() + u".pid"_s);
    QTRY_VERIFY_WITH_TIMEOUT(pidFile.exists() && pidFile.size() > 0, 10000);
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    QVERIFY(pid > 0);
    // The watch decides: the box for a start that did not take, none else;
    // once the watch time is over, still that alone.
    QVERIFY2(QTest::qWaitFor([&] { return form->findChildren<process::StartWatch *>().isEmpty(); }, 5000),
             "the start was still watched after 5 s");
    QTest::qWait(int(std::max<qint64>(watchOver.remainingTime(), 0)));
    QCOMPARE(support::application()->takeErrorTexts(), text.isEmpty() ? QStringList() : QStringList{text});
    QVERIFY(form->isVisible());
    QCOMPARE(starts, StartLog{});
    // Told to end, the stand-in is collected: no zombie is left while the
    // test runs.
    QVERIFY(QFile(drill.fileName() + u".go"_s).open(QIODevice::WriteOnly));
    QTRY_VERIFY2_WITH_TIMEOUT(!uncollectedChild(pid), "the stand-in was not collected within 10 s", 10000);

    // The test stays for the next set.
    form->setExerciseStart(std::make_unique<StartRecorder>(starts));
    activate(Activation::Enter, 2);
    QCOMPARE(starts, StartLog{"4\r\n"});
}

// A hurried learner who activates again before drill.exe shows: while the
// start is watched, further activations neither replace "1.txt" nor start
// anything, and the pointer over the results is busy. Once the watch has
// decided, the next activation starts its set.
void Form1Test::oneStartAtATime_data()
{
    QTest::addColumn<Activation>("second");
    QTest::addColumn<int>("secondItem");
    QTest::newRow("double clicks on two results") << Activation::DoubleClick << 4;
    QTest::newRow("double click, then Enter on another") << Activation::Enter << 4;
    QTest::newRow("double click, then again on the same") << Activation::DoubleClick << 2;
}

void Form1Test::oneStartAtATime()
{
    QFETCH(Activation, second);
    QFETCH(int, secondItem);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    // Records what "1.txt" held when it started, then runs until the test
    // has looked.
    QFile drill(bin.filePath(u"drill.exe"_s));
    QVERIFY(drill.open(QIODevice::WriteOnly));
    drill.write("#!/bin/sh\n/bin/cat 1.txt >\"$0.$$.part\" && /bin/mv \"$0.$$.part\" \"$0.$$.start\"\n" + untilGo + '\n');
    drill.close();
    QVERIFY(drill.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const auto started = [&bin] { return QDir(bin.path()).entryList({u"drill.exe.*.start"_s}, QDir::Files); };
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    const auto endStandIns = qScopeGuard([&] { QFile(drill.fileName() + u".go"_s).open(QIODevice::WriteOnly); });
    form->setExerciseStart(
        std::make_unique<BackgroundExerciseStart>(form.get(), handoff::ExerciseProgram(std::chrono::milliseconds(1500))));
    QTest::mouseClick(answerBox(1), Qt::LeftButton);
    check();

    activate(Activation::DoubleClick, 2);
    activate(second, secondItem);
    QCOMPARE(handofftest::handOffFile(), QByteArray("4\r\n"));
    for (int item = 1; item <= TForm1::ItemCount; ++item)
        QCOMPARE(ruleMemo(item)->viewport()->cursor().shape(), Qt::BusyCursor);
    QTRY_COMPARE_WITH_TIMEOUT(started().size(), 1, 10000);
    const QString first = started().constFirst();
    QFile record(bin.filePath(first));
    QVERIFY(record.open(QIODevice::ReadOnly));
    QCOMPARE(record.readAll(), QByteArray("4\r\n"));

    // The watch decides that the start has taken; the pointer is as before,
    // and the next activation starts its set.
    QVERIFY2(QTest::qWaitFor([&] { return !form->findChild<process::StartWatch *>(); }, 10000),
             "the start was still watched after 10 s");
    QCOMPARE(ruleMemo(1)->viewport()->cursor().shape(), sentenceMemo(1)->viewport()->cursor().shape());
    QCOMPARE(ruleMemo(2)->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(started().size(), 1);
    activate(second, secondItem);
    QTRY_COMPARE_WITH_TIMEOUT(started().size(), 2, 10000);
    QCOMPARE(handofftest::handOffFile(), QByteArray::number(correctionSets[secondItem - 1]) + "\r\n");
}

// Over a result that names a set, and only there, the pointer is the
// pointing hand and a tooltip names the set.
void Form1Test::pointerAndTooltip()
{
    const Qt::CursorShape plain = sentenceMemo(1)->viewport()->cursor().shape();
    QCOMPARE_NE(plain, Qt::PointingHandCursor);
    for (int item = 1; item <= TForm1::ItemCount; ++item)
        QCOMPARE(ruleMemo(item)->viewport()->cursor().shape(), plain);
    QTest::mouseClick(answerBox(1), Qt::LeftButton);
    check();

    // The tooltip the pointer resting on the memo brings up.
    const auto tooltipOver = [](vcl::TMemo *memo) {
        QWidget *viewport = memo->viewport();
        const QPoint at = viewport->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(ruleMemo(1)->viewport()->cursor().shape(), plain);
    QCOMPARE(ruleMemo(1)->toolTip(), QString());
    for (int item = 2; item <= TForm1::ItemCount; ++item) {
        QCOMPARE(ruleMemo(item)->viewport()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(tooltipOver(ruleMemo(item)),
                 u"Двойчы пстрыкніце, каб адкрыць карэкцыйны набор № %1."_s.arg(correctionSets[item - 1]));
    }
    QToolTip::hideText();
    for (int item = 1; item <= TForm1::ItemCount; ++item) {
        QCOMPARE(sentenceMemo(item)->viewport()->cursor().shape(), plain);
        QCOMPARE(sentenceMemo(item)->toolTip(), QString());
    }
}

// A screen reader hears, with each result that names a set, that Enter
// starts it; with "Адказ правільны", nothing more.
void Form1Test::screenReaderHearsEnterStarts()
{
    QAccessible::setActive(true);
    QTest::mouseClick(answerBox(3), Qt::LeftButton);
    check();
    for (int item = 1; item <= TForm1::ItemCount; ++item) {
        QAccessibleInterface *result = QAccessible::queryAccessibleInterface(ruleMemo(item));
        SUPPORT_COMPARE_TEXT(result->text(QAccessible::Name), u"Вынік %1"_s.arg(item));
        SUPPORT_COMPARE_TEXT(result->text(QAccessible::Description),
                 item == 3 ? QString()
                           : u"Націсніце Enter, каб адкрыць карэкцыйны набор № %1."_s.arg(correctionSets[item - 1]));
    }
}

// While a screen reader runs, the hidden rules lay their text out before
// checking, at their designed width, and show it whole once checked.
void Form1Test::rulesLaidOutAheadForScreenReader()
{
    QAccessible::setActive(true);
    for (int item = 1; item <= TForm1::ItemCount; ++item) {
        QCOMPARE(ruleMemo(item)->document()->blockCount(), originalRule(item).size());
        QCOMPARE(ruleMemo(item)->visualLineCount(), originalRule(item).size());
    }
    QTest::mouseClick(answerBox(3), Qt::LeftButton);
    check();
    for (int item = 1; item <= TForm1::ItemCount; ++item) {
        vcl::TMemo *memo = ruleMemo(item);
        QCOMPARE(memo->lines(), item == 3 ? QStringList{rightAnswer} : originalRule(item));
        QCOMPARE(memo->visualLineCount(), memo->lines().size());
        QVERIFY(memo->contentHeight() <= memo->viewport()->height());
    }
}

// Every sentence, and after checking every rule with its correction-set line,
// is shown whole: each display line fits its memo's width and all lines fit
// its height.
void Form1Test::everyMemoLineVisible()
{
    check();
    for (vcl::TMemo *m : form->findChildren<vcl::TMemo *>()) {
        const QString where = m->objectName();
        QVERIFY2(m->isVisible(), qPrintable(where));
        QCOMPARE(m->visualLineCount(), m->lines().size());
        QVERIFY2(m->contentHeight() <= m->viewport()->height(),
                 qPrintable(u"%1: text %2 px, memo %3 px"_s.arg(where).arg(m->contentHeight()).arg(m->viewport()->height())));
    }
}

// Captions of check boxes, the button and the panels show whole in the
// classic font at their designed sizes.
void Form1Test::captionsFit()
{
    check();
    for (QCheckBox *box : form->findChildren<QCheckBox *>())
        QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->objectName()));
    auto *button = control<QPushButton>(u"Button1"_s);
    QVERIFY(button->sizeHint().width() <= button->width());
    for (QGroupBox *panel : form->findChildren<QGroupBox *>()) {
        // The title is drawn from a small indent to the panel's right edge.
        const int titleWidth = panel->fontMetrics().horizontalAdvance(panel->title());
        QVERIFY2(titleWidth + 16 <= panel->width(), qPrintable(panel->objectName()));
    }
}

SUPPORT_TEST_MAIN(Form1Test)

#include "tst_form1.moc"
