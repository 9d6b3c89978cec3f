// SPDX-License-Identifier: GPL-3.0-or-later
#include "form.h"

#include "x11window.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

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
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow() || widget->isHidden())
            continue;
        const QRect r = widget->geometry();
        width = std::max(width, r.x() + r.width());
        height = std::max(height, r.y() + r.height());
    }
    return {width, height};
}

void TForm::applyAutoSize()
{
    if (!m_autoSize)
        return;
    const QSize extent = autoSizeExtent();
    if (extent.isEmpty())
        return;
    if (isWindow() && isVisible() && extent != size())
        keepFrameOnScreen(extent);
    // Fixed: the user cannot shrink the window below what it shows, and the
    // window grows from its top-left corner.
    setFixedSize(extent);
}

QMargins frameMargins(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void TForm::keepFrameOnScreen(QSize newSize)
{
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins = frameMargins(*this);
    const QRect area = screenArea();
    if (area.isEmpty())
        return;
    QRect outer(frame.topLeft(), newSize.grownBy(margins));
    // Left (up) just enough, as it grows wider (taller), but not past the
    // screen's left (top) edge: there are the window's beginning and its
    // caption.
    if (newSize.width() > client.width() && outer.right() > area.right())
        outer.moveLeft(std::max(area.left(), area.right() + 1 - outer.width()));
    if (newSize.height() > client.height() && outer.bottom() > area.bottom())
        outer.moveTop(std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (outer.topLeft() == frame.topLeft())
        return;
    // Moved and resized in one request, so that the window manager never
    // shows the larger window where it does not fit: the fixed size is let
    // out first.
    setMaximumSize(maximumSize().expandedTo(newSize));
    setGeometry(QRect(outer.topLeft() + QPoint(margins.left(), margins.top()), newSize));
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
    if (watched->parent() == this) {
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
    if (m_autoSize)
        x11::offerNoResize(this);
    if (m_position == poScreenCenter) {
        m_frameQuestion = x11::FrameQuestion::ask(this);
    }
}

std::optional<QMargins> TForm::answeredFrame() const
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

void TForm::centreFrame()
{
    const std::optional<QMargins> frame = answeredFrame();
    m_frameQuestion.reset();
    if (frame) {
        // The window is placed by its client area, inside the frame.
        const QRect area = screenArea();
        const QSize outer = size().grownBy(*frame);
        move(area.x() + (area.width() - outer.width()) / 2 + frame->left(),
             area.y() + (area.height() - outer.height()) / 2 + frame->top());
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
