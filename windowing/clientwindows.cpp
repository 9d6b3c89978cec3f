// SPDX-License-Identifier: GPL-3.0-or-later
#include "clientwindows.h"
#include "xcbreply.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace windowing {

std::vector<pid_t> viewableWindowProcesses(xcb_connection_t *c, unsigned root, unsigned pidAtom)
{
    std::vector<pid_t> processes;
    if (!pidAtom)
        return processes;
    // Level by level from the root: the screen's windows, the clients in
    // the frames, and one level more for managers that wrap a client in a
    // window of their own inside the frame. Each level's questions go out
    // together. A window that is gone by the time it is asked about answers
    // with an error, which is taken here and not reported.
    std::vector<xcb_window_t> level{xcb_window_t(root)};
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> trees;
        trees.reserve(level.size());
        for (const xcb_window_t window : level)
            trees.push_back(xcb_query_tree(c, window));
        std::vector<xcb_window_t> children;
        for (const xcb_query_tree_cookie_t &cookie : trees) {
            xcb_generic_error_t *error = nullptr;
            const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookie, &error));
            std::free(error);
            if (!tree)
                continue;
            const xcb_window_t *first = xcb_query_tree_children(tree.get());
            children.insert(children.end(), first, first + xcb_query_tree_children_length(tree.get()));
        }
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_property_cookie_t> pids;
        attributes.reserve(children.size());
        pids.reserve(children.size());
        for (const xcb_window_t window : children) {
            attributes.push_back(xcb_get_window_attributes(c, window));
            pids.push_back(xcb_get_property(c, 0, window, xcb_atom_t(pidAtom), XCB_ATOM_CARDINAL, 0, 1));
        }
        level.clear();
        for (std::size_t i = 0; i < children.size(); ++i) {
            xcb_generic_error_t *error = nullptr;
            const Reply<xcb_get_window_attributes_reply_t> state(
                xcb_get_window_attributes_reply(c, attributes[i], &error));
            std::free(std::exchange(error, nullptr));
            const Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, pids[i], &error));
            std::free(error);
            if (!state || state->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4)
                processes.push_back(pid_t(*static_cast<const uint32_t *>(xcb_get_property_value(pid.get()))));
            else
                level.push_back(children[i]);
        }
    }
    return processes;
}

} // namespace windowing
