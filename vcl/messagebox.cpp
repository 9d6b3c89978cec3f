// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagebox.h"

#include "x11window.h"

#include <QEvent>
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
    // Its size is fixed.
    x11::offerNoResize(this);
}

void TMessageBox::keepRoomForCaption()
{
    const int room = captionRoom(windowTitle());
    if (width() < room)
        setFixedSize(room, height());
}

} // namespace vcl
