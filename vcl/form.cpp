// SPDX-License-Identifier: GPL-3.0-or-later
#include "form.h"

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
        if (m_position == poScreenCenter) {
            QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                const QRect area = screen->availableGeometry();
                // The frame is not known before the window is mapped; centre the
                // client area, which differs from the frame by a few pixels.
                move(area.center() - QPoint(width() / 2, height() / 2));
            }
        } else {
            move(m_designedPos);
        }
    }
    QWidget::showEvent(event);
}

} // namespace vcl
