// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

namespace vcl {

// The width a window needs to show its whole caption in a title bar: the
// caption in a bold title font, with room for the window manager's icon and
// buttons beside it.
int captionRoom(const QString &caption);

// A message box with the classic box's manners: wide enough for its whole
// caption, fixed in size, and only a close button in its title bar (no
// minimise or maximise); the window manager is offered neither resizing nor
// maximising. Its frame is centred over its owner window's frame.
class TMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    TMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void keepRoomForCaption();
    void centreOverOwner();
};

} // namespace vcl
