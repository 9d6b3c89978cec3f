// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace vcl::x11 {

// What the X11 window manager is asked or told about a top-level window. On
// other platforms (Wayland, offscreen) these do nothing and know nothing.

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
        std::optional<QMargins> frame;
        // Whether the manager has got as far as the question: without the
        // frame, no answer is coming.
        bool handled = false;
    };
    // Where the question stands now (one round trip to the X server).
    Answer answer() const;

    // The frame, once the manager has answered; nothing from a manager that
    // does not answer the question, nor from one that has not answered
    // within five seconds of the question (a hung one). Blocks meanwhile.
    std::optional<QMargins> awaitFrame() const;

private:
    FrameQuestion(QWidget *window, uint32_t probe);

    QWidget *m_window;
    // The window the manager is asked to move.
    uint32_t m_probe;
    QElapsedTimer m_asked;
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
