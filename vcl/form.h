// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

namespace vcl {

// Base of the program windows. The client area is laid out in fixed pixels by
// the window's .ui description; on top of that the form offers the classic
// form settings the windows rely on:
//  - autoSize: the client area is kept at the smallest size that holds every
//    visible child control (measured from the client area's top-left corner),
//    and follows at once when a child is shown, hidden, moved or resized; the
//    window keeps its top-left corner when it grows;
//  - position: shown at the designed position of its frame, or, when first
//    shown, centred on the screen with its frame (the window manager is asked
//    for the frame's size before the window appears, so it does not jump);
//  - its icon text (windowIconText) is the icon name the taskbar shows.
class TForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(Position position READ position WRITE setPosition)
    Q_PROPERTY(QPoint designedPos READ designedPos WRITE setDesignedPos)

public:
    enum Position { poDesigned, poScreenCenter };
    Q_ENUM(Position)

    explicit TForm(QWidget *parent = nullptr);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    Position position() const { return m_position; }
    void setPosition(Position position) { m_position = position; }

    // Top-left corner of the frame on the screen, as designed.
    QPoint designedPos() const { return m_designedPos; }
    void setDesignedPos(QPoint pos);

    // Smallest client size holding all visible children.
    QSize autoSizeExtent() const;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyAutoSize();
    void centreOnScreen();

    bool m_autoSize = false;
    Position m_position = poDesigned;
    QPoint m_designedPos;
    bool m_placed = false;
};

} // namespace vcl
