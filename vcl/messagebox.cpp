// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagebox.h"

#include "form.h"
#include "x11window.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QFontMetrics>

namespace vcl {

int captionRoom(const QString &caption)
{
    // Window managers draw captions in a bold sans-serif font of their own
    // choice, not in the application's: measure in the desktop's sans-serif
    // at 9 points, as large as the usual themes go.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPointSizeF(9.0);
    const QFontMetrics metrics(font);
    // The window icon and the buttons, each about a line square, with the
    // gaps between them: some window managers (openbox) keep minimise and
    // maximise buttons on every window, fixed dialogs included.
    const int buttons = 9 * metrics.height();
    return metrics.horizontalAdvance(caption) + buttons;
}

TMessageBox::TMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                         QWidget *parent)
    : QMessageBox(icon, title, text, buttons, parent,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                      | Qt::MSWindowsFixedSizeDialogHint)
{
}

// QMessageBox fixes its size to its contents when it is shown, before the
// window is mapped, and again on every layout request; each time, widen it
// for the caption.
bool TMessageBox::event(QEvent *event)
{
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::LayoutRequest)
        keepRoomForCaption();
    return handled;
}

void TMessageBox::showEvent(QShowEvent *event)
{
    QMessageBox::showEvent(event);
    keepRoomForCaption();
    // Its size is fixed; the frame is drawn accordingly.
    x11::offerNoResize(this);
    centreOverOwner();
}

void TMessageBox::centreOverOwner()
{
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        return;
    // The box's frame goes centred over its owner's frame, on the owner's
    // screen. The box is placed by its client area, which the window manager
    // keeps where it is asked for, inside the frame: the frame's widths are
    // asked for before the box is mapped, and where the manager does not
    // tell them, taken to be those of the owner's frame.
    const QMarginsF ownerMargins = frameMargins(*owner);
    const QRectF ownerFrame = QRectF(owner->geometry()).marginsAdded(ownerMargins);
    QMarginsF margins = ownerMargins;
    if (const std::unique_ptr<x11::FrameQuestion> question = x11::FrameQuestion::ask(this)) {
        if (const std::optional<QMarginsF> told = question->awaitFrame())
            margins = *told;
    }
    const QSizeF frame = QSizeF(size()).grownBy(margins);
    const QPointF corner = ownerFrame.center() - QPointF(frame.width() / 2.0, frame.height() / 2.0);
    const QScreen *screen = owner->screen();
    // On the free part of the screen; without a screen, where it is centred.
    move(clientPlace(corner, size(), margins, screen ? QRectF(screen->availableGeometry()) : QRectF(corner, frame)));
}

void TMessageBox::keepRoomForCaption()
{
    const int room = captionRoom(windowTitle());
    // QMessageBox fixes its size to its layout's least width on every layout
    // request, mapped or not: a box only widened after that shrinks and
    // widens again with each request. Each change of size of the mapped box
    // hands the window manager the position Qt believes at that moment, and
    // while the manager is still framing the box Qt may have taken a passing
    // one from its configure events (0,0, or the screen's corner): the box
    // was then moved there instead of staying over its owner. The button
    // row, across the whole box, is made as wide as the caption needs, so
    // that QMessageBox's own size is wide enough.
    if (auto *buttons = findChild<QDialogButtonBox *>(); buttons && layout()) {
        const QMargins margins = layout()->contentsMargins();
        const int least = room - margins.left() - margins.right();
        if (buttons->minimumWidth() != least)
            buttons->setMinimumWidth(least);
    }
    // Until the layout has taken that in, widened from the size QMessageBox
    // fixed, never from the window's size of the moment: the window system
    // may still report, late, the size the window was made with (100x30),
    // and a box fixed to that height shows neither its text nor its button.
    if (minimumHeight() > 0 && minimumWidth() < room)
        setFixedSize(room, minimumHeight());
}

} // namespace vcl
