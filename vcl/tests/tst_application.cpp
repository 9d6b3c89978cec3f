// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/application.h>
#include <vcl/button.h>
#include <rtl/exception.h>
#include <vcl/fonts.h>
#include <vcl/form.h>
#include <vcl/icons.h>
#include <vcl/messagebox.h>
#include <process/ownprocess.h>
#include <rtl/textfile.h>

#include <support/application.h>
#include <support/testmain.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class ApplicationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messageText_data();
    void messageText();
    void buttonHandlerErrorShowsBoxAndLoopGoesOn();
    void wrapperReportsHandlerErrors();
    void noHandlerWhileErrorBoxIsUp();
    void errorsWhileBoxIsUpFollowIt();
    void escapedErrorEndsProgramCleanly();
    void errorBoxHasDescriptorsAtTheLimit();
    void classicFontHasOriginalMetrics();
    void fontFollowsScreenScale();
    void pixelArtIconStaysSharp_data();
    void pixelArtIconStaysSharp();
    void noHandlerAfterTerminate();
    void boxOverShownFormWithoutActiveWindow();
    void handlerHoldsNest();
    void shownBoxKeepsItsSizeOnLayoutRequests();
};

// Counts the resize events a widget gets.
class ResizeCount : public QObject
{
public:
    explicit ResizeCount(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    ~ResizeCount() override { m_widget->removeEventFilter(this); }
    ResizeCount(const ResizeCount &) = delete;
    ResizeCount &operator=(const ResizeCount &) = delete;

    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Resize)
            ++m_count;
        return false;
    }

private:
    QWidget *m_widget;
    int m_count = 0;
};

void ApplicationTest::messageText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("latin letter") << u"File access denied"_s << u"File access denied."_s;
    QTest::newRow("digit") << u"I/O error 32"_s << u"I/O error 32."_s;
    QTest::newRow("cyrillic letter") << u"Памылка"_s << u"Памылка."_s;
    QTest::newRow("full stop") << u"Done."_s << u"Done."_s;
    QTest::newRow("exclamation mark") << u"Stop!"_s << u"Stop!"_s;
    QTest::newRow("closing bracket") << u"(oops)"_s << u"(oops)"_s; // ')' sorts below '.'
    QTest::newRow("slash") << u"path/"_s << u"path/."_s;          // '/' sorts just above '.'
    QTest::newRow("empty") << QString() << QString();
}

void ApplicationTest::messageText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    SUPPORT_COMPARE_TEXT(rtl::exceptionMessageText(message), shown);
}

// An exception thrown by a button's click handler stays in the layer's
// handler wrapper: it is reported in the real error box, captioned with the
// application title, and the event loop goes on afterwards.
void ApplicationTest::buttonHandlerErrorShowsBoxAndLoopGoesOn()
{
    auto *app = support::application();
    app->setTitle(u"Карэкцыйныя наборы"_s);

    QWidget window;
    vcl::TButton button(&window);
    button.setText(u"Go"_s);
    int clicks = 0;
    button.setOnClick([&clicks] {
        ++clicks;
        throw rtl::Exception(u"File access denied"_s);
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    support::RealErrorBoxes boxes;
    QTest::mouseClick(&button, Qt::LeftButton);

    const QList<support::ErrorBox> shown = boxes.take();
    QCOMPARE(shown.size(), 1);
    const support::ErrorBox &box = shown[0];
    SUPPORT_COMPARE_TEXT(box.caption, u"Карэкцыйныя наборы"_s);
    QCOMPARE(box.text, u"File access denied."_s);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Wide enough for its whole caption beside the title bar's buttons, of
    // fixed size, and closed only (no minimise or maximise).
    QVERIFY2(box.size.width() >= vcl::captionRoom(box.caption),
             qPrintable(u"%1 < %2"_s.arg(box.size.width()).arg(vcl::captionRoom(box.caption))));
    QCOMPARE(box.minimumSize, box.maximumSize);
    QVERIFY(box.flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!box.flags.testAnyFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // Back in the loop: the next click reaches the handler again.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(boxes.take().size(), 1);
    QVERIFY(!app->isTerminated());
}

// What a handler throws stays in the wrapper: the application object reports
// it in its error box, and the wrapper returns normally.
void ApplicationTest::wrapperReportsHandlerErrors()
{
    auto *app = support::application();
    bool returned = false;
    try {
        vcl::callEventHandler([] { throw rtl::Exception(u"Disk full"_s); });
        returned = true;
    } catch (...) {
    }
    QVERIFY(returned);
    QCOMPARE(app->takeErrorTexts(), QStringList{u"Disk full."_s});

    // Anything thrown, not only the layer's errors.
    vcl::callEventHandler([] { throw std::runtime_error("broken"); });
    QCOMPARE(app->takeErrorTexts(), QStringList{u"broken."_s});
}

// While the error box is up its own event loop runs, but no handler: a second
// failing hand-off cannot open a second box. Once it is closed, handlers run
// again.
void ApplicationTest::noHandlerWhileErrorBoxIsUp()
{
    auto *app = support::application();
    int runs = 0;
    const auto failing = [&runs] {
        ++runs;
        throw rtl::Exception(u"File access denied"_s);
    };
    {
        // A second hand-off while the real box is up, then OK.
        support::RealErrorBoxes boxes([&] { vcl::callEventHandler(failing); });
        vcl::callEventHandler(failing);
        QCOMPARE(runs, 1);
        QCOMPARE(boxes.take().size(), 1);
    }
    QVERIFY(app->handlersEnabled());

    vcl::callEventHandler(failing);
    QCOMPARE(runs, 2);
    QCOMPARE(app->takeErrorTexts().size(), 1);
}

// Errors reported while a box is up (from something watched in the
// background) are not lost: each has its box after the one that is up, in
// the order they came.
void ApplicationTest::errorsWhileBoxIsUpFollowIt()
{
    int shown = 0;
    support::RealErrorBoxes boxes([&] {
        if (++shown == 1) {
            support::application()->HandleException(std::make_exception_ptr(rtl::Exception(u"Second"_s)));
            support::application()->HandleException(std::make_exception_ptr(rtl::Exception(u"Third"_s)));
        }
    });
    support::application()->HandleException(std::make_exception_ptr(rtl::Exception(u"First"_s)));
    QStringList texts;
    for (const support::ErrorBox &box : boxes.take())
        texts << box.text;
    QCOMPARE(texts, (QStringList{u"First."_s, u"Second."_s, u"Third."_s}));
    QVERIFY(support::application()->handlersEnabled());
}

// The last resort for an error that escaped into Qt's event delivery opens no
// box there: it ends the event loop with exit code 1 and no handler runs any
// more; the box comes once the loop has ended, and answers the keyboard.
void ApplicationTest::escapedErrorEndsProgramCleanly()
{
    SUPPORT_IN_OWN_PROCESS();
    auto *app = support::application();
    int runs = 0;
    bool shownDuringLoop = false;
    QTimer::singleShot(0, app, [&] {
        app->EndAfterEscapedError(std::make_exception_ptr(rtl::Exception(u"Disk full"_s)));
        vcl::callEventHandler([&runs] { ++runs; });
        shownDuringLoop = QApplication::activeModalWidget() != nullptr;
    });
    bool closedByKey = false;
    support::RealErrorBoxes boxes([&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Escape);
        closedByKey = box->isHidden();
    });
    QTest::ignoreMessage(QtCriticalMsg, "Disk full.");
    QCOMPARE(app->Run(), 1);
    QVERIFY(app->isTerminated());
    QVERIFY(!shownDuringLoop);
    QCOMPARE(runs, 0);
    const QList<support::ErrorBox> shown = boxes.take();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).text, u"Disk full."_s);
    QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
    QVERIFY(closedByKey);
}

// A process that has run out of descriptors still gets its error box: the
// reserve taken at start-up is released while the box is up, and taken
// again afterwards.
void ApplicationTest::errorBoxHasDescriptorsAtTheLimit()
{
    if (support::sanitized)
        QSKIP("the sanitizers' checks need descriptors of their own");
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    const rlimit atTheLimit{rlim_t(lowestFree), saved.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &atTheLimit), 0);

    const auto canOpen = [] {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    };
    const bool before = canOpen();
    bool inBox = false;
    support::RealErrorBoxes boxes([&] { inBox = canOpen(); });
    vcl::callEventHandler([] { throw rtl::EInOutError(rtl::ioresult::tooManyOpenFiles); });
    const bool after = canOpen();
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    QVERIFY(!before);
    QCOMPARE(boxes.take().size(), 1);
    QVERIFY(inBox);
    QVERIFY(!after);
}

// After a terminate no handler runs, whatever route calls it.
// A form shown again a moment ago, which the window manager has not yet
// activated (the launcher's, after a start that failed), still gets the box:
// tied to it, not to no window, which window managers would put in a corner.
void ApplicationTest::boxOverShownFormWithoutActiveWindow()
{
    SUPPORT_IN_OWN_PROCESS();
    auto *app = support::application();
    app->setTitle(u"Карэкцыйныя наборы"_s);
    auto *form = app->CreateForm<vcl::TForm>();
    form->resize(187, 29);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->hide();
    form->show();
    QApplication::setActiveWindow(nullptr);
    QCOMPARE(QApplication::activeWindow(), nullptr);

    support::RealErrorBoxes boxes;
    app->HandleException(std::make_exception_ptr(rtl::Exception(u"File access denied"_s)));
    const QList<support::ErrorBox> shown = boxes.take();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).owner.data(), form);
}

void ApplicationTest::noHandlerAfterTerminate()
{
    SUPPORT_IN_OWN_PROCESS();
    auto *app = support::application();
    int runs = 0;
    vcl::callEventHandler([&runs] { ++runs; });
    QCOMPARE(runs, 1);
    app->Terminate(0);
    vcl::callEventHandler([&runs] { ++runs; });
    QCOMPARE(runs, 1);
}

// Holds nest: an inner hold that ends leaves the outer one holding, and no
// handler runs and no key reaches a button until the last hold is gone.
void ApplicationTest::handlerHoldsNest()
{
    auto *app = support::application();
    int runs = 0;
    const auto handler = [&runs] { ++runs; };
    vcl::TButton button;
    QObject::connect(&button, &QPushButton::clicked, &button, [&] { vcl::callEventHandler(handler); });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    {
        const vcl::HandlerHold outer(app);
        {
            const vcl::HandlerHold inner(app);
            QVERIFY(!app->handlersEnabled());
        }
        QVERIFY(!app->handlersEnabled());
        vcl::callEventHandler(handler);
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(runs, 0);
    }
    QVERIFY(app->handlersEnabled());
    QTest::keyClick(&button, Qt::Key_Space);
    QCOMPARE(runs, 1);
    // Without the layer's application object a hold does nothing.
    const vcl::HandlerHold none(nullptr);
    QVERIFY(app->handlersEnabled());
}

// The windows are laid out for the classic 8-point dialog font: its label
// caption is exactly as wide as the label, with a 13-pixel line.
void ApplicationTest::classicFontHasOriginalMetrics()
{
    QVERIFY(vcl::registerClassicFonts());
    const QFont font = vcl::classicFont();
    QCOMPARE(QFontInfo(font).family(), QString::fromLatin1(vcl::classicFontFamily));
    const QFontMetrics metrics(font);
    QCOMPARE(metrics.horizontalAdvance(u"Карэкцыйны  набор №"_s), 115);
    QCOMPARE(metrics.height(), 13);
}

// On a scaled screen the bitmap strikes of the classic font would be drawn
// small on an enlarged grid: the application font is then the scalable one,
// still fitting the classic layout's line widths.
void ApplicationTest::fontFollowsScreenScale()
{
    const QFontInfo used(QApplication::font());
    if (qApp->devicePixelRatio() > 1.0) {
        QCOMPARE(used.family(), QString::fromLatin1(vcl::scalableFontFamily));
        QVERIFY(QFontDatabase::isScalable(used.family(), used.styleName()));
        QVERIFY(QFontMetrics(QApplication::font()).horizontalAdvance(u"Карэкцыйны  набор №"_s) <= 115);
    } else {
        QCOMPARE(used.family(), QString::fromLatin1(vcl::classicFontFamily));
    }
}

void ApplicationTest::pixelArtIconStaysSharp_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("drawn");
    QTest::newRow("own size") << 4 << 4;
    QTest::newRow("twice") << 8 << 8;
    QTest::newRow("three times") << 12 << 12;
    QTest::newRow("between multiples") << 14 << 12;
}

// Enlarged, every pixel of the picture becomes a block of its own colour: no
// smoothed in-between colours on high-density screens.
void ApplicationTest::pixelArtIconStaysSharp()
{
    QFETCH(int, requested);
    QFETCH(int, drawn);
    QImage picture(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const QIcon icon = vcl::pixelArtIcon(picture);
    QVERIFY(icon.availableSizes().contains(QSize(4, 4)));

    const QImage shown = icon.pixmap(QSize(requested, requested), 1.0).toImage();
    QCOMPARE(shown.size(), QSize(drawn, drawn));
    const int factor = drawn / 4;
    for (int y = 0; y < drawn; ++y)
        for (int x = 0; x < drawn; ++x)
            QCOMPARE(shown.pixel(x, y), picture.pixel(x / factor, y / factor));
}

// A box widened for its caption keeps its size when QMessageBox lays it out
// again once shown: no shrinking to QMessageBox's own width and widening
// back. Each change of size of a mapped window hands the window manager the
// position Qt believes at that moment, which may be a stale one while the
// manager is still framing the box: the box then landed in the screen's
// corner instead of over its owner.
void ApplicationTest::shownBoxKeepsItsSizeOnLayoutRequests()
{
    const QString caption = u"Карэкцыйныя наборы: a caption wider than the box"_s;
    vcl::TMessageBox box(QMessageBox::Critical, caption, u"Stop."_s, QMessageBox::Ok);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTRY_VERIFY(box.width() >= vcl::captionRoom(caption));
    const QSize shown = box.size();

    const ResizeCount resizes(&box);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::postEvent(&box, new QEvent(QEvent::LayoutRequest));
        QCoreApplication::sendPostedEvents(&box, QEvent::LayoutRequest);
    }
    QCOMPARE(resizes.count(), 0);
    QCOMPARE(box.size(), shown);
    box.close();
}

SUPPORT_TEST_MAIN(ApplicationTest)

#include "tst_application.moc"
