// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11window.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vcl::x11 {
namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Whether the window manager lists the hint among those it supports.
bool supported(xcb_connection_t *c, xcb_atom_t hint)
{
    const xcb_atom_t netSupported = atom(c, "_NET_SUPPORTED");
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

} // namespace

bool requestFrameExtents(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || !supported(c, request))
        return false;
    // The window manager answers by setting _NET_FRAME_EXTENTS on the window.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = request;
    xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    return true;
}

std::optional<QMargins> frameExtents(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return std::nullopt;
    const std::vector<uint32_t> v =
        readProperty(c, xcb_window_t(window->winId()), atom(c, "_NET_FRAME_EXTENTS"));
    if (v.size() != 4)
        return std::nullopt;
    // left, right, top, bottom
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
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
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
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
                        atom(c, "UTF8_STRING"), 8, uint32_t(utf8.size()), utf8.constData());
    xcb_flush(c);
}

} // namespace vcl::x11
