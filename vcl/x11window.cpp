// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11window.h"

#include <windowing/xcbreply.h>

#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <memory>
#include <vector>

namespace vcl::x11 {
namespace {

using windowing::Reply;

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The atoms the layer uses, interned together in one round trip the first
// time one is needed on a connection.
enum Atom { NetSupported, NetRequestFrameExtents, NetFrameExtents, MotifWmHints, Utf8String, AtomCount };

xcb_atom_t atom(xcb_connection_t *c, Atom which)
{
    static constexpr std::array<std::string_view, AtomCount> names{
        "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "UTF8_STRING"};
    static xcb_connection_t *internedOn = nullptr;
    static std::array<xcb_atom_t, AtomCount> atoms{};
    if (internedOn != c) {
        std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
        for (std::size_t i = 0; i < names.size(); ++i)
            cookies[i] = xcb_intern_atom(c, 0, uint16_t(names[i].size()), names[i].data());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
            atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        internedOn = c;
    }
    return atoms[which];
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Whether the window manager lists the hint among those it supports.
bool supported(xcb_connection_t *c, xcb_atom_t hint)
{
    const xcb_atom_t netSupported = atom(c, NetSupported);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(c), netSupported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == hint)
            return true;
    }
    return false;
}

// A window's property of 32-bit items, as it stands.
std::vector<uint32_t> readProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto *items = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return {items, items + xcb_get_property_value_length(reply.get()) / 4};
}

// WM_NORMAL_HINTS (ICCCM 4.1.2.3): eighteen items, the flags first and the
// window gravity last.
constexpr std::size_t sizeHintsItems = 18;
constexpr uint32_t sizeHintWinGravity = 1u << 9;
constexpr uint32_t centreGravity = 5;

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::size_t motifHintsItems = 5;
constexpr uint32_t motifFunctions = 1u << 0;
constexpr uint32_t motifDecorations = 1u << 1;
constexpr uint32_t motifFunctionAll = 1u << 0;
constexpr uint32_t motifFunctionResize = 1u << 1;
constexpr uint32_t motifFunctionMove = 1u << 2;
constexpr uint32_t motifFunctionMinimize = 1u << 3;
constexpr uint32_t motifFunctionMaximize = 1u << 4;
constexpr uint32_t motifFunctionClose = 1u << 5;
constexpr uint32_t motifDecorationAll = 1u << 0;
constexpr uint32_t motifDecorationResizeHandle = 1u << 2;
constexpr uint32_t motifDecorationMaximize = 1u << 6;
constexpr uint32_t motifDecorationsOtherThanAll = 0x7e;

// _NET_FRAME_EXTENTS (left, right, top, bottom, in device pixels) in the
// window's logical pixels.
std::optional<QMarginsF> logicalFrame(const QWidget *window, const std::vector<uint32_t> &extents)
{
    if (extents.size() != 4)
        return std::nullopt;
    const QWindow *handle = window->windowHandle();
    const qreal ratio = handle ? handle->devicePixelRatio() : window->devicePixelRatio();
    return QMarginsF(extents[0], extents[2], extents[1], extents[3]) / (ratio > 0 ? ratio : 1.0);
}

} // namespace

std::unique_ptr<FrameQuestion> FrameQuestion::ask(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return nullptr;
    const xcb_atom_t request = atom(c, NetRequestFrameExtents);
    if (request == XCB_ATOM_NONE || !supported(c, request))
        return nullptr;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = request;
    xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    // The probe: made at 0,0, then moved to 1,1. The window manager, which
    // redirects the moves of the screen's top-level windows to itself, passes
    // the move on when it handles it.
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, 0, probe, rootWindow(c), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    const uint32_t moved[] = {1, 1};
    xcb_configure_window(c, probe, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, moved);
    xcb_flush(c);
    return std::unique_ptr<FrameQuestion>(new FrameQuestion(window, probe));
}

FrameQuestion::FrameQuestion(QWidget *window, uint32_t probe)
    : m_window(window)
    , m_probe(probe)
{
    m_asked.start();
}

FrameQuestion::~FrameQuestion()
{
    if (xcb_connection_t *c = connection()) {
        xcb_destroy_window(c, m_probe);
        xcb_flush(c);
    }
}

FrameQuestion::Answer FrameQuestion::answer() const
{
    xcb_connection_t *c = connection();
    if (!c)
        return {std::nullopt, true};
    // The probe is asked about first: whatever the manager did before moving
    // it is in place by then, its answer included. Both in one round trip.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, m_probe);
    const std::vector<uint32_t> v = readProperty(c, xcb_window_t(m_window->winId()), atom(c, NetFrameExtents));
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    Answer answer;
    // A probe that cannot be read tells nothing more.
    answer.handled = !geometry || (geometry->x == 1 && geometry->y == 1);
    answer.frame = logicalFrame(m_window, v);
    return answer;
}

std::optional<QMarginsF> FrameQuestion::awaitFrame() const
{
    // A window manager that answers does so at once, or late while it is
    // busy: then it could not frame the window before it has caught up
    // anyway. One that is hung is not waited for longer than this.
    constexpr qint64 hungManagerMs = 5000;
    unsigned long pauseUs = 200;
    for (;;) {
        const Answer current = answer();
        if (current.frame || current.handled || m_asked.hasExpired(hungManagerMs))
            return current.frame;
        QThread::usleep(pauseUs);
        pauseUs = std::min(2 * pauseUs, 10'000UL);
    }
}

std::optional<QMarginsF> frameExtents(const QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    return logicalFrame(window, readProperty(c, xcb_window_t(window->winId()), atom(c, NetFrameExtents)));
}

FrameWatch::FrameWatch(QWidget *window, std::function<void()> changed)
    : m_window(window)
    , m_changed(std::move(changed))
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    m_property = atom(c, NetFrameExtents);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameWatch::~FrameWatch()
{
    if (m_property && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
    if (notify->atom != m_property || !m_window->testAttribute(Qt::WA_WState_Created)
        || notify->window != xcb_window_t(m_window->winId()))
        return false;
    // Qt handles the event after this filter: the callback comes after it.
    QMetaObject::invokeMethod(m_window, m_changed, Qt::QueuedConnection);
    return false;
}

ServerGrab::ServerGrab()
{
    if (xcb_connection_t *c = connection())
        xcb_grab_server(c);
}

ServerGrab::~ServerGrab()
{
    if (xcb_connection_t *c = connection()) {
        xcb_ungrab_server(c);
        xcb_flush(c);
    }
}

void placeFrameByCentre(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const auto id = xcb_window_t(window->winId());
    std::vector<uint32_t> hints = readProperty(c, id, XCB_ATOM_WM_NORMAL_HINTS);
    hints.resize(sizeHintsItems);
    hints[0] |= sizeHintWinGravity;
    hints[sizeHintsItems - 1] = centreGravity;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        uint32_t(hints.size()), hints.data());
    xcb_flush(c);
}

void offerNoResize(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t motif = atom(c, MotifWmHints);
    std::vector<uint32_t> hints = readProperty(c, id, motif);
    hints.resize(motifHintsItems);
    uint32_t &flags = hints[0];
    uint32_t &functions = hints[1];
    uint32_t &decorations = hints[2];
    // "All" turns the other bits into exceptions; name the functions instead.
    if (!(flags & motifFunctions) || (functions & motifFunctionAll))
        functions = motifFunctionMove | motifFunctionMinimize | motifFunctionClose;
    flags |= motifFunctions;
    functions &= ~(motifFunctionResize | motifFunctionMaximize);
    if (!(flags & motifDecorations) || (decorations & motifDecorationAll))
        decorations = motifDecorationsOtherThanAll;
    flags |= motifDecorations;
    decorations &= ~(motifDecorationResizeHandle | motifDecorationMaximize);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, uint32_t(hints.size()), hints.data());
    xcb_flush(c);
}

void setIconName(QWidget *window, const QString &name)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const QByteArray utf8 = name.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_ICON_NAME,
                        atom(c, Utf8String), 8, uint32_t(utf8.size()), utf8.constData());
    xcb_flush(c);
}

} // namespace vcl::x11
