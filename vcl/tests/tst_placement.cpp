// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/form.h>

#include <support/testmain.h>

#include <QTest>

// Where a window goes and how large it is made on a screen with little room:
// at scale 2 the window manager's frame widths are often half a logical
// pixel, and a window is placed in whole logical pixels.
class PlacementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fittedClientSize_data();
    void fittedClientSize();
    void clientRoomOn_data();
    void clientRoomOn();
    void clientPlace_data();
    void clientPlace();
};

// Extent is the size the contents need, room the largest client area the screen allows. A side
// that is cut off needs a scroll bar, whose thickness is then added to the other side as far as
// the room goes.
void PlacementTest::fittedClientSize_data()
{
    QTest::addColumn<QSize>("extent");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("client");
    // The test window's questions, 401x617, and with its results, 769x617.
    QTest::newRow("room to spare") << QSize(401, 617) << QSize(1278, 993) << QSize(401, 617);
    // An exact fit still counts as fitting: no side grows for a scroll bar.
    QTest::newRow("just room") << QSize(401, 617) << QSize(401, 617) << QSize(401, 617);
    // The height is cut to 373, so the width becomes 401 + 16 = 417, well within 681.
    QTest::newRow("too low: the scroll bar's room added across")
        << QSize(401, 617) << QSize(681, 373) << QSize(417, 373);
    // 401 + 16 = 417 is more than the 410 there is, so the width stops at the room.
    QTest::newRow("too low, no room for the scroll bar across")
        << QSize(401, 617) << QSize(410, 373) << QSize(410, 373);
    QTest::newRow("too wide and too low") << QSize(769, 617) << QSize(681, 373) << QSize(681, 373);
    QTest::newRow("too wide: the scroll bar's room added down")
        << QSize(769, 300) << QSize(681, 600) << QSize(681, 316);
    // 590 alone would fit in 600, but 590 + 16 = 606 does not, so both sides end at the room.
    QTest::newRow("too wide, the scroll bar makes it too low")
        << QSize(769, 590) << QSize(681, 600) << QSize(681, 600);
    QTest::newRow("too low at 1920x1080 at 200 %") << QSize(769, 617) << QSize(958, 529) << QSize(785, 529);
}

void PlacementTest::fittedClientSize()
{
    QFETCH(QSize, extent);
    QFETCH(QSize, room);
    QFETCH(QSize, client);
    // The scroll bar's thickness is passed in as 16, so the rows do not depend on the style in
    // use.
    QCOMPARE(vcl::fittedClientSize(extent, room, 16), client);
}

void PlacementTest::clientRoomOn_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QMarginsF>("frame");
    QTest::addColumn<QSize>("room");
    // openbox's frame, 1, 20, 1 and 1 device pixels, at scale 1 and 2.
    QTest::newRow("scale 1") << QRectF(0, 0, 1280, 1024) << QMarginsF(1, 20, 1, 1) << QSize(1278, 1003);
    // Both edges go inwards to whole pixels: across from 0.5, taken as 1, to 682.5, taken as 682,
    // leaves 681, though 683 less the frame is 682. Down from 10 to 383.5, taken as 383, leaves
    // 373.
    QTest::newRow("1366x768 at scale 2") << QRectF(0, 0, 683, 384) << QMarginsF(0.5, 10, 0.5, 0.5)
                                         << QSize(681, 373);
    QTest::newRow("1920x1080 at scale 2") << QRectF(0, 0, 960, 540) << QMarginsF(0.5, 10, 0.5, 0.5)
                                          << QSize(958, 529);
    // The area starts at 24, so the client runs from 34 to 383: 349 high.
    QTest::newRow("a panel at the top") << QRectF(0, 24, 683, 360) << QMarginsF(0.5, 10, 0.5, 0.5)
                                        << QSize(681, 349);
}

void PlacementTest::clientRoomOn()
{
    QFETCH(QRectF, area);
    QFETCH(QMarginsF, frame);
    QFETCH(QSize, room);
    QCOMPARE(vcl::clientRoomOn(area, frame), room);
}

void PlacementTest::clientPlace_data()
{
    // The wanted point is the frame's top-left corner, while the resulting place is the client
    // area's, further in by the left and top margins.
    QTest::addColumn<QPointF>("wanted");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMarginsF>("frame");
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QPoint>("place");
    const QRectF small(0, 0, 683, 384);
    const QMarginsF half(0.5, 10, 0.5, 0.5);
    // 100 + 0.5 = 100.5 rounds up to 101.
    QTest::newRow("where wanted") << QPointF(100, 0) << QSize(417, 373) << half << small << QPoint(101, 10);
    QTest::newRow("where wanted, rounded") << QPointF(100.25, 0.25) << QSize(417, 200) << half << small
                                           << QPoint(101, 10);
    // The client's right edge may reach 682 at most, so its left edge is 682 - 417 = 265.
    QTest::newRow("off the right: in") << QPointF(400, 0) << QSize(417, 373) << half << small << QPoint(265, 10);
    QTest::newRow("above the top: down") << QPointF(100, -234) << QSize(417, 373) << half << small
                                         << QPoint(101, 10);
    // The frame's half pixel on the left is a whole one at the edge: the
    // client area at 1, its frame from 0.5 to 682.5.
    QTest::newRow("as wide as fits") << QPointF(-3, 0) << QSize(681, 373) << half << small << QPoint(1, 10);
    // Keeping the right edge in would put the left at 682 - 800 = -118; the top-left limit wins
    // over it.
    QTest::newRow("too large: its top-left corner on the screen")
        << QPointF(-50, -50) << QSize(800, 500) << half << small << QPoint(1, 10);
    QTest::newRow("a panel at the top") << QPointF(100, 0) << QSize(417, 300) << half << QRectF(0, 24, 683, 360)
                                        << QPoint(101, 34);
    // Centring the framed window, 403x638, gives (1280 - 403) / 2 = 438.5 and (1024 - 638) / 2 =
    // 193; adding the frame gives 439.5, rounded to 440, and 213.
    QTest::newRow("scale 1, centred") << QPointF(438.5, 193) << QSize(401, 617) << QMarginsF(1, 20, 1, 1)
                                      << QRectF(0, 0, 1280, 1024) << QPoint(440, 213);
}

void PlacementTest::clientPlace()
{
    QFETCH(QPointF, wanted);
    QFETCH(QSize, client);
    QFETCH(QMarginsF, frame);
    QFETCH(QRectF, area);
    QFETCH(QPoint, place);
    QCOMPARE(vcl::clientPlace(wanted, client, frame, area), place);
}

SUPPORT_TEST_MAIN(PlacementTest)
#include "tst_placement.moc"
