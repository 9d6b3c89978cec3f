// SPDX-License-Identifier: GPL-3.0-or-later
#include "display.h"

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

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

// Whether Qt's Wayland platform plugin is where Qt looks for platform plugins:
// Debian's qt6-wayland puts libqwayland-generic.so and its kin there.
bool waylandPluginInstalled()
{
    QStringList folders;
    if (const QString path = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !path.isEmpty())
        folders << path;
    const QStringList pluginPaths =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &path : pluginPaths)
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    for (const QString &folder : folders) {
        if (!QDir(folder).entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// Whether Qt's platform setting, a list tried in order such as "wayland;xcb",
// names a platform that starts with prefix ("wayland" also covers
// "wayland-egl").
bool platformListed(const std::string &platforms, std::string_view prefix)
{
    std::string_view rest = platforms;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        if (rest.substr(0, end).substr(0, prefix.size()) == prefix)
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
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
    // With no setting Qt tries Wayland, then X.
    const bool triesWayland = platform.empty() || platformListed(platform, "wayland");
    const bool triesX11 = platform.empty() || platformListed(platform, "xcb");
    const bool waylandOffered = triesWayland && waylandDisplayExists();
    if (waylandOffered && waylandPluginInstalled())
        return true;
    if (triesX11 && localX11DisplayExists(env("DISPLAY")))
        return true;
    if (waylandOffered) {
        // Qt would try its Wayland plugin, then X, and abort.
        std::fprintf(stderr,
                     "%s: сеанс прапануе толькі Wayland, а модуля Wayland для Qt няма; "
                     "усталюйце пакет qt6-wayland\n",
                     programName);
    } else {
        std::fprintf(stderr,
                     "%s: няма графічнага дысплея (DISPLAY не зададзены або яго X-сервер не працуе); "
                     "запусціце праграму ў сеансе працоўнага стала\n",
                     programName);
    }
    return false;
}

} // namespace vcl
