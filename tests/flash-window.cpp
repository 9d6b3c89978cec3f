// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in exercise program that shows its window for a moment and fails:
// it maps a window naming its process (_NET_WM_PID), waits until the X
// server has mapped it, makes the file its second argument names (if any),
// keeps it up for the milliseconds its first argument gives (default 30),
// and ends with exit code 3, its window going with it. The learner saw the
// window: the start has taken.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

int main(int argc, char **argv)
{
    const long shownMs = argc > 1 ? std::atol(argv[1]) : 30;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    static const char pidName[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t *pidAtom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(pidName)), pidName), nullptr);
    if (!pidAtom)
        return 2;
    const auto pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    std::free(pidAtom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "flash");
    xcb_map_window(c, window);
    xcb_flush(c);
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        const int mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(event);
        if (mapped)
            break;
    }
    if (argc > 2) {
        const int marker = open(argv[2], O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (marker < 0)
            return 2;
        close(marker);
    }
    const timespec shown{shownMs / 1000, (shownMs % 1000) * 1000000L};
    nanosleep(&shown, nullptr);
    return 3;
}
