// SPDX-License-Identifier: GPL-3.0-or-later
#include "mappedwindows.h"
#include "xcbreply.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace windowing {

std::unique_ptr<MappedWindows> MappedWindows::record()
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    const xcb_window_t root = screens.data->root;
    static constexpr char pidName[] = "_NET_WM_PID";
    const Reply<xcb_intern_atom_reply_t> pidAtom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(pidName)), pidName), nullptr));
    // Every window made on the root from now on is told of (CreateNotify),
    // and so are the maps of the root's own children.
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    auto recorder = std::unique_ptr<MappedWindows>(new MappedWindows(c, root, pidAtom ? pidAtom->atom : 0));
    // The windows made before are followed too, in case one maps later.
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            recorder->follow(children[i]);
    }
    recorder->readEvents();
    return recorder;
}

MappedWindows::MappedWindows(xcb_connection_t *connection, unsigned root, unsigned pidAtom)
    : m_connection(connection)
    , m_root(root)
    , m_pidAtom(pidAtom)
    , m_notifier(std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read))
{
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
}

MappedWindows::~MappedWindows()
{
    m_notifier.reset();
    xcb_disconnect(m_connection);
}

void MappedWindows::setListener(Listener listener)
{
    m_listener = std::move(listener);
    if (!m_listener)
        return;
    // Told one by one, each taken first: the listener may be replaced
    // while it is told.
    while (!m_untold.empty() && m_listener) {
        const pid_t pid = m_untold.front();
        m_untold.erase(m_untold.begin());
        const Listener tell = m_listener;
        tell(pid);
    }
}

void MappedWindows::readAll()
{
    // The reply comes after every event the server sent before it.
    const Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    readEvents();
}

void MappedWindows::readEvents()
{
    if (xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(false);
        return;
    }
    // Events that came in while a reply was awaited wait in the queue, not
    // on the socket: the queue is emptied until nothing more comes.
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const auto *created = reinterpret_cast<const xcb_create_notify_event_t *>(event.get());
            if (created->parent == m_root)
                follow(created->window);
            break;
        }
        case XCB_MAP_NOTIFY:
            noteProcess(reinterpret_cast<const xcb_map_notify_event_t *>(event.get())->window);
            break;
        default: // errors for windows gone meanwhile among them
            break;
        }
    }
}

// Follows a new top-level window: once a window manager has put it into a
// frame, its map is told to those who listen on the window itself. One
// mapped before this listens is noted now.
void MappedWindows::follow(unsigned window)
{
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
    const Reply<xcb_get_window_attributes_reply_t> state(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    if (state && state->map_state != XCB_MAP_STATE_UNMAPPED)
        noteProcess(window);
}

void MappedWindows::noteProcess(unsigned window)
{
    if (!m_pidAtom)
        return;
    const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 4)
        return;
    const auto pid = pid_t(*static_cast<const uint32_t *>(xcb_get_property_value(property.get())));
    if (m_listener) {
        // A copy: the listener may be replaced while it is told.
        const Listener tell = m_listener;
        tell(pid);
    } else {
        m_untold.push_back(pid);
    }
}

} // namespace windowing
