// SPDX-License-Identifier: GPL-3.0-or-later
#include "form.h"

#include "x11window.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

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
    // Fixed: the user cannot shrink the window below what it shows, and the
    // window grows from its top-left corner.
    setFixedSize(extent);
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

void TForm::showEvent(QShowEvent *event)
{
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        applyAutoSize();
        if (m_position == poScreenCenter)
            centreOnScreen();
        else
            move(m_designedPos);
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

void TForm::centreOnScreen()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The whole window, frame included, is centred. The window exists but is
    // not mapped yet, so it is placed by its client area, inside the frame.
    const QMargins frame = x11::frameExtents(this).value_or(QMargins());
    const QSize outer = size().grownBy(frame);
    const QPoint frameTopLeft(area.x() + (area.width() - outer.width()) / 2,
                              area.y() + (area.height() - outer.height()) / 2);
    move(frameTopLeft + QPoint(frame.left(), frame.top()));
}

} // namespace vcl
