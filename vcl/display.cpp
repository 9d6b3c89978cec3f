// SPDX-License-Identifier: GPL-3.0-or-later
#include "display.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace vcl {
namespace {

std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A display like ":0" or ":0.0" names a local socket; anything else (a host,
// a launchd path) is taken on trust.
bool localX11DisplayExists(const std::string &display)
{
    if (display.empty() || display.front() != ':')
        return !display.empty();
    std::string number = display.substr(1);
    if (const auto dot = number.find('.'); dot != std::string::npos)
        number.resize(dot);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    struct stat st {};
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    // Linux also offers abstract sockets, but every X server creates the
    // file as well.
    return ::stat(socketPath.c_str(), &st) == 0;
}

bool waylandDisplayExists()
{
    const std::string display = env("WAYLAND_DISPLAY");
    if (display.empty())
        return false;
    if (display.front() == '/')
        return true;
    const std::string runtime = env("XDG_RUNTIME_DIR");
    struct stat st {};
    return !runtime.empty() && ::stat((runtime + '/' + display).c_str(), &st) == 0;
}

} // namespace

bool requireDisplay(const char *programName)
{
    const std::string platform = env("QT_QPA_PLATFORM");
    // Platforms that need no windowing system of their own.
    for (std::string_view headless : {"offscreen", "minimal", "vnc", "linuxfb", "eglfs", "vkkhrdisplay"}) {
        if (platform.rfind(headless, 0) == 0)
            return true;
    }
    const bool wantsWayland = platform.rfind("wayland", 0) == 0;
    const bool wantsX11 = platform.rfind("xcb", 0) == 0;
    if (!wantsX11 && waylandDisplayExists())
        return true;
    if (!wantsWayland && localX11DisplayExists(env("DISPLAY")))
        return true;
    std::fprintf(stderr,
                 "%s: no graphical display found (DISPLAY is not set or its X server is not running); "
                 "start it from a desktop session\n",
                 programName);
    return false;
}

} // namespace vcl
