// SPDX-License-Identifier: GPL-3.0-or-later
#include "form.h"

#include "x11window.h"

#include <QApplication>
#include <QChildEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vcl {

TForm::TForm(QWidget *parent)
    : QWidget(parent)
{
}

void TForm::setAutoSize(bool on)
{
    m_autoSize = on;
    applyAutoSize();
}

void TForm::setDesignedPos(QPoint pos)
{
    m_designedPos = pos;
    if (m_position == poDesigned && !isVisible())
        move(pos);
}

QSize TForm::autoSizeExtent() const
{
    int width = 0;
    int height = 0;
    for (QObject *child : controlHolder()->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow() || widget->isHidden())
            continue;
        const QRect r = widget->geometry();
        width = std::max(width, r.x() + r.width());
        height = std::max(height, r.y() + r.height());
    }
    return {width, height};
}

QPoint clientPlace(QPointF wanted, QSize client, const QMarginsF &frame, const QRectF &area)
{
    const auto place = [](qreal wanted, qreal low, qreal high) {
        const qreal first = std::ceil(low);
        const qreal last = std::floor(high);
        return int(std::max(first, std::min(std::round(wanted), last)));
    };
    return {place(wanted.x() + frame.left(), area.left() + frame.left(), area.right() - frame.right() - client.width()),
            place(wanted.y() + frame.top(), area.top() + frame.top(), area.bottom() - frame.bottom() - client.height())};
}

QSize clientRoomOn(const QRectF &area, const QMarginsF &frame)
{
    return {int(std::floor(area.right() - frame.right()) - std::ceil(area.left() + frame.left())),
            int(std::floor(area.bottom() - frame.bottom()) - std::ceil(area.top() + frame.top()))};
}

QSize fittedClientSize(QSize extent, QSize room, int scrollBar)
{
    bool across = extent.width() > room.width();
    bool down = extent.height() > room.height();
    // A scroll bar one way takes room the other way, once or twice over.
    for (int pass = 0; pass < 2; ++pass) {
        across = across || (down && extent.width() + scrollBar > room.width());
        down = down || (across && extent.height() + scrollBar > room.height());
    }
    const QSize wanted(extent.width() + (down ? scrollBar : 0), extent.height() + (across ? scrollBar : 0));
    return wanted.boundedTo(room);
}

QWidget *TForm::controlHolder() const
{
    if (m_scrollArea && m_scrollArea->widget())
        return m_scrollArea->widget();
    return const_cast<TForm *>(this);
}

void TForm::applyAutoSize()
{
    if (!m_autoSize || m_movingControls)
        return;
    const QSize extent = autoSizeExtent();
    if (extent.isEmpty())
        return;
    QSize client = extent;
    if (isWindow()) {
        client = fittedClientSize(extent, clientRoom(), style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
        if (client != extent)
            holdControlsInScrollArea(extent);
    }
    if (m_scrollArea)
        m_scrollArea->widget()->setFixedSize(extent);
    if (isWindow() && isVisible() && client != size())
        keepFrameOnScreen(client);
    // Fixed: the user cannot shrink the window below what it shows, and the
    // window grows from its top-left corner.
    setFixedSize(client);
}

QSize TForm::clientRoom() const
{
    const QRect free = freeArea();
    if (free.isEmpty())
        return {INT_MAX, INT_MAX};
    // The frame as it stands once the window is framed; before, as the
    // window manager told it, or none yet.
    QMarginsF frame = m_toldFrame.value_or(QMarginsF());
    if (m_shown)
        frame = frameMargins(*this);
    return clientRoomOn(free, frame);
}

void TForm::holdControlsInScrollArea(QSize extent)
{
    if (m_scrollArea)
        return;
    const QScopedValueRollback<bool> moving(m_movingControls, true);
    QWidget *focus = focusWidget();
    QList<QWidget *> controls;
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow())
            controls << widget;
    }
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The controls take the focus, not the area around them.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    auto *holder = new QWidget(m_scrollArea->viewport());
    // Moved with their places, in their tab order (a move within one window
    // keeps it), shown or hidden as they were.
    for (QWidget *control : controls) {
        const bool hidden = control->isHidden();
        control->setParent(holder);
        control->setVisible(!hidden);
    }
    holder->setFixedSize(extent);
    m_scrollArea->setWidget(holder);
    m_scrollArea->setGeometry(rect());
    m_scrollArea->setVisible(true);
    if (focus && focus != this)
        focus->setFocus(Qt::OtherFocusReason);
    // Tab scrolls the control it moves to into view (the scroll area's own
    // manners); a control that takes the focus otherwise, such as the one a
    // disabled button hands it on to, is scrolled there too.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { showFocused(now); });
}

void TForm::showFocused(QWidget *now)
{
    if (m_scrollArea && now && m_scrollArea->widget() && m_scrollArea->widget()->isAncestorOf(now))
        m_scrollArea->ensureWidgetVisible(now);
}

void TForm::resizeEvent(QResizeEvent *event)
{
    if (m_scrollArea)
        m_scrollArea->setGeometry(rect());
    QWidget::resizeEvent(event);
}

QMarginsF frameMargins(const QWidget &window)
{
    if (const std::optional<QMarginsF> told = x11::frameExtents(&window))
        return *told;
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

void TForm::keepFrameOnScreen(QSize newSize)
{
    const QRect client = geometry();
    const QMarginsF margins = frameMargins(*this);
    const QRectF frame = QRectF(client).marginsAdded(margins);
    const QRectF area = freeArea();
    if (area.isEmpty())
        return;
    // Left (up) just enough, as it grows wider (taller), but not past the
    // screen's left (top) edge: there are the window's beginning and its
    // caption.
    const QPoint inside = clientPlace(frame.topLeft(), newSize, margins, area);
    QPoint place = client.topLeft();
    if (newSize.width() > client.width() && inside.x() < place.x())
        place.setX(inside.x());
    if (newSize.height() > client.height() && inside.y() < place.y())
        place.setY(inside.y());
    if (place == client.topLeft())
        return;
    // Moved and resized in one request, so that the window manager never
    // shows the larger window where it does not fit: the fixed size is let
    // out first.
    setMaximumSize(maximumSize().expandedTo(newSize));
    setGeometry(QRect(place, newSize));
}

void TForm::frameChanged()
{
    if (!isVisible() || !m_autoSize)
        return;
    const QSize before = size();
    applyAutoSize();
    // Only a window that the frame made too large for the free screen is
    // placed anew: while the window manager frames a window, Qt may for a
    // moment take it to be elsewhere than it is, and a window that fits
    // stays where it was placed.
    if (!m_scrollArea && size() == before)
        return;
    // The whole frame on the free part of the screen, where it fits there.
    const QRectF area = freeArea();
    if (area.isEmpty())
        return;
    const QMarginsF margins = frameMargins(*this);
    const QPoint place =
        clientPlace(QRectF(geometry()).marginsAdded(margins).topLeft(), size(), margins, area);
    // Placed by the client area.
    if (place != geometry().topLeft())
        setGeometry(QRect(place, size()));
}

bool TForm::event(QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (auto *widget = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            widget->installEventFilter(this);
    } else if (event->type() == QEvent::ChildRemoved) {
        applyAutoSize();
    }
    return QWidget::event(event);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->parent() == controlHolder()) {
        switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Move:
        case QEvent::Resize:
            applyAutoSize();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::AfterConstruction()
{
    prepareWindow();
}

void TForm::prepareWindow()
{
    if (m_prepared)
        return;
    m_prepared = true;
    if (m_autoSize) {
        x11::offerNoResize(this);
        m_frameWatch = std::make_unique<x11::FrameWatch>(this, [this] { frameChanged(); });
    }
    if (m_position == poScreenCenter) {
        m_frameQuestion = x11::FrameQuestion::ask(this);
    }
}

std::optional<QMarginsF> TForm::answeredFrame() const
{
    return m_frameQuestion ? m_frameQuestion->awaitFrame() : std::nullopt;
}

void TForm::setVisible(bool visible)
{
    if (visible && !m_placed && m_position == poScreenCenter && isWindow()) {
        m_placed = true;
        applyAutoSize();
        prepareWindow();
        // Centred by the client area for now; showEvent, after the controls
        // have been shown and laid out and just before the window is mapped,
        // centres the frame if the window manager has told its size by then.
        const QRect area = screenArea();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        m_centreOnShow = true;
        QWidget::setVisible(true);
        m_centreOnShow = false;
        if (m_frameGrab) {
            x11::placeFrameByCentre(this);
            m_frameGrab.reset();
        }
        return;
    }
    QWidget::setVisible(visible);
}

QRect TForm::screenArea() const
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The whole screen, not the part of it that panels leave free.
    return screen ? screen->geometry() : QRect();
}

QRect TForm::freeArea() const
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void TForm::centreFrame()
{
    m_toldFrame = answeredFrame();
    m_frameQuestion.reset();
    if (const std::optional<QMarginsF> frame = m_toldFrame) {
        // Fitted to the screen with the frame told, then placed by its client
        // area, inside the frame: centred on the whole screen, and on the
        // free part of it where it would reach under a panel.
        applyAutoSize();
        const QRectF area = screenArea();
        const QRectF free = freeArea();
        const QSizeF outer = QSizeF(size()).grownBy(*frame);
        const QPointF centred = area.center() - QPointF(outer.width() / 2.0, outer.height() / 2.0);
        move(clientPlace(centred, size(), *frame, free.isEmpty() ? area : free));
        return;
    }
    // The frame goes where the window is centred. The window manager must
    // not place it before it has been told so, which can only be said once
    // Qt has set its own hints on the way to mapping the window: the server
    // is held until then (see setVisible).
    m_frameGrab.emplace();
}

void TForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        if (m_centreOnShow) {
            centreFrame();
        } else if (!m_placed) {
            m_placed = true;
            applyAutoSize();
            prepareWindow();
            move(m_designedPos);
        }
        if (!windowIconText().isEmpty())
            x11::setIconName(this, windowIconText());
    }
    QWidget::showEvent(event);
}

void TForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::IconTextChange && isWindow() && testAttribute(Qt::WA_WState_Created))
        x11::setIconName(this, windowIconText());
    QWidget::changeEvent(event);
}

} // namespace vcl
