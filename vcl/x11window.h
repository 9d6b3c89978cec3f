// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QMargins>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vcl::x11 {

// What the X11 window manager is asked or told about a top-level window. On
// other platforms (Wayland, offscreen) these do nothing and know nothing.
//
// The window manager gives a frame's widths in the X server's device pixels;
// here they are in the window's logical pixels, as Qt places the window:
// divided by the window's device pixel ratio (2 at QT_SCALE_FACTOR=2), and
// not rounded, as half a logical pixel is a device pixel there.

// The question to the window manager for the widths of the frame it will
// draw around a window not mapped yet (_NET_REQUEST_FRAME_EXTENTS). The
// manager answers by setting them on the window: at once, or late while it
// is busy, or never: some managers list the request and do not answer it.
// To tell these apart, right after the question the manager is asked to move
// a window of the question's own, which is never mapped. A manager handles
// the two in the order they were sent, so once that window has moved, a
// manager that answers has answered.
class FrameQuestion
{
public:
    // Asks; nothing where the window manager does not list the request among
    // those it supports.
    static std::unique_ptr<FrameQuestion> ask(QWidget *window);
    ~FrameQuestion();
    FrameQuestion(const FrameQuestion &) = delete;
    FrameQuestion &operator=(const FrameQuestion &) = delete;

    struct Answer
    {
        // The frame's widths (left, top, right, bottom), once set.
        std::optional<QMarginsF> frame;
        // Whether the manager has got as far as the question: without the
        // frame, no answer is coming.
        bool handled = false;
    };
    // Where the question stands now (one round trip to the X server).
    Answer answer() const;

    // The frame, once the manager has answered; nothing from a manager that
    // does not answer the question, nor from one that has not answered
    // within five seconds of the question (a hung one). Blocks meanwhile.
    std::optional<QMarginsF> awaitFrame() const;

private:
    FrameQuestion(QWidget *window, uint32_t probe);

    QWidget *m_window;
    // The window the manager is asked to move.
    uint32_t m_probe;
    QElapsedTimer m_asked;
};

// The widths of the frame the window manager has set around the window, as
// they stand (one round trip); nothing where it has set none.
std::optional<QMarginsF> frameExtents(const QWidget *window);

// Calls back, from the event loop, each time the window manager sets the
// widths of the window's frame: when it frames the window after mapping it
// (where it did not tell them before), and when its theme changes.
class FrameWatch : private QAbstractNativeEventFilter
{
public:
    FrameWatch(QWidget *window, std::function<void()> changed);
    ~FrameWatch() override;
    FrameWatch(const FrameWatch &) = delete;
    FrameWatch &operator=(const FrameWatch &) = delete;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    QWidget *m_window;
    std::function<void()> m_changed;
    uint32_t m_property = 0;
};

// Holds the X server for the other clients, the window manager among them,
// while it lives: what this client asks meanwhile is in place before any of
// them sees it. Nothing it does meanwhile may wait for another client.
class ServerGrab
{
public:
    ServerGrab();
    ~ServerGrab();
    ServerGrab(const ServerGrab &) = delete;
    ServerGrab &operator=(const ServerGrab &) = delete;
};

// Tells the window manager to place the window's frame by the window's
// centre: the frame's centre goes where the window's centre is, whatever
// the frame's size (ICCCM's centre gravity). Takes effect for the next
// placement, such as the first map; Qt sets its own gravity again with the
// next change of size or position.
void placeFrameByCentre(QWidget *window);

// Tells the window manager that the window's size is fixed: its Motif hints
// offer neither resizing nor maximising (Qt offers resizing for every
// window).
void offerNoResize(QWidget *window);

// Sets the window's ICCCM icon name, the text taskbars show for it.
void setIconName(QWidget *window, const QString &name);

} // namespace vcl::x11
