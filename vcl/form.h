// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "x11window.h"

#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;

namespace vcl {

// The widths of a shown top-level window's frame, as the window system has
// placed the frame around it, in logical pixels.
QMarginsF frameMargins(const QWidget &window);

// Where a window's client area of the given size goes, in whole logical
// pixels, for its frame to be at wanted (the frame's top-left corner) or as
// near to it as keeps the whole frame on area. Where the frame does not fit
// there, its top-left corner stays on area.
QPoint clientPlace(QPointF wanted, QSize client, const QMarginsF &frame, const QRectF &area);

// The largest client area whose frame fits on area with the client area at
// whole logical pixels.
QSize clientRoomOn(const QRectF &area, const QMarginsF &frame);

// The client size that shows controls of the given extent in a client area
// of at most room: the extent itself where it fits; where it does not, the
// room in that direction, and then the scroll bar of scrollBar pixels that
// it needs is added across, as far as the room lets (where that does not
// fit either, it scrolls both ways).
QSize fittedClientSize(QSize extent, QSize room, int scrollBar);

// Base of the program windows. The client area is laid out in fixed pixels by
// the window's .ui description; on top of that the form offers the classic
// form settings the windows rely on:
//  - autoSize: the client area is kept at the smallest size that holds every
//    visible child control (measured from the client area's top-left corner),
//    and follows at once when a child is shown, hidden, moved or resized; the
//    window keeps its top-left corner when it grows, unless its frame would
//    then run off the screen: then it moves left (and up) just enough to fit
//    (a window partly off a small screen hides what it was widened to show);
//    a window whose frame would not fit on the part of the screen that
//    panels leave free (a small screen at a large scale) is made as large
//    as fits there, and its controls, as they were laid out, scroll in it:
//    by the scroll bars, the mouse wheel, and Tab, which scrolls the control
//    it moves to into view;
//  - position: shown at the designed position of its frame, or, when first
//    shown, centred on the whole screen with its frame, without a jump once
//    it appears and without waiting on a window manager that will not
//    answer: the window manager is asked for the frame's size once the form
//    is constructed; just before the window is mapped, the form waits for
//    the answer while the manager is still catching up (it could not frame
//    the window before that anyway), and when the manager has caught up
//    without answering (some never do), the window is centred and the
//    manager told to put the frame's centre where the window's is;
//  - with autoSize, whose size is fixed, it offers the window manager
//    neither resizing nor maximising;
//  - its icon text (windowIconText) is the icon name the taskbar shows.
class TForm : public QWidget
{
    Q_OBJECT
    // In the order the window descriptions set them (Qt Designer writes a
    // widget's properties in declaration order).
    Q_PROPERTY(QPoint designedPos READ designedPos WRITE setDesignedPos)
    Q_PROPERTY(Position position READ position WRITE setPosition)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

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

    // Called by the application object once the form is constructed: a form
    // centred on the screen asks for its frame's size now, so that the
    // answer has come by the time it is shown.
    void AfterConstruction();

    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyAutoSize();
    // What holds the controls: the form itself, or, once they scroll, the
    // scroll area's widget.
    QWidget *controlHolder() const;
    // Moves the controls, which take extent, into a scroll area that fills
    // the client area. Once.
    void holdControlsInScrollArea(QSize extent);
    // Scrolls a control that takes the focus into view.
    void showFocused(QWidget *now);
    // The largest client area whose frame fits on the free part of the
    // screen, with the frame as it is known now.
    QSize clientRoom() const;
    // Once the window manager has framed the window (or framed it anew):
    // the window is fitted again and its frame kept on the free part of the
    // screen.
    void frameChanged();
    // For a shown window about to take newSize: where it grows wider and its
    // frame, at its top-left corner, would run off the screen's right edge,
    // moves it left just enough to fit, as far as the screen's left edge,
    // together with the new size (and likewise up, where it grows taller);
    // elsewhere leaves it where it is.
    void keepFrameOnScreen(QSize newSize);
    // Tells the window manager what it needs before the window is mapped:
    // that a fixed size is fixed, and, for a form centred on the screen, the
    // request for the frame's size. Once.
    void prepareWindow();
    // The screen's whole area.
    QRect screenArea() const;
    // The part of the screen that panels leave free.
    QRect freeArea() const;
    // Centres the window's frame on the screen, just before the window is
    // mapped.
    void centreFrame();
    std::optional<QMarginsF> answeredFrame() const;

    bool m_autoSize = false;
    Position m_position = poDesigned;
    QPoint m_designedPos;
    bool m_placed = false;
    bool m_prepared = false;
    bool m_shown = false;
    bool m_centreOnShow = false;
    // The server held while a window centred without knowing its frame is
    // mapped.
    std::optional<x11::ServerGrab> m_frameGrab;
    // The question for the frame's size, while it is open, and when it was
    // asked.
    std::unique_ptr<x11::FrameQuestion> m_frameQuestion;
    // The frame's widths the window manager told before the window was
    // mapped.
    std::optional<QMarginsF> m_toldFrame;
    std::unique_ptr<x11::FrameWatch> m_frameWatch;
    // The scroll area the controls are moved into when they do not fit.
    QPointer<QScrollArea> m_scrollArea;
    // Set while the controls are being moved into it.
    bool m_movingControls = false;
};

} // namespace vcl
