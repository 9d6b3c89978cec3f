// SPDX-License-Identifier: GPL-3.0-or-later
#include "display.h"

#include <process/childdefaults.h>

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vcl {
namespace {

std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Whether something listens on the Unix socket at path; abstract names start
// with a zero byte.
bool socketAnswers(std::string_view path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // cannot tell; Qt will find out
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + path.size())) == 0;
    ::close(fd);
    return answers;
}

// Standard error sent nowhere while it lives: XCB writes there the reason an
// X server gives for refusing a connection, and the program says it in its
// own line.
class QuietStandardError
{
public:
    QuietStandardError()
    {
        std::fflush(stderr);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere < 0)
            return;
        m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (m_saved >= 0)
            ::dup2(nowhere, STDERR_FILENO);
        ::close(nowhere);
    }
    ~QuietStandardError()
    {
        if (m_saved < 0)
            return;
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    QuietStandardError(const QuietStandardError &) = delete;
    QuietStandardError &operator=(const QuietStandardError &) = delete;

private:
    int m_saved = -1;
};

enum class XDisplay { none, answers, invalidName, unreachable, refused, screenMissing };

struct XDisplayCheck
{
    XDisplay state = XDisplay::none;
    int screen = 0;
};

// Whether the X display named by DISPLAY can be used: its name read as XCB
// and Xlib read it, then connected to, as Qt will. A local display such as
// ":0" or ":0.0" is first asked at its socket (the abstract one Linux X
// servers offer, then the file): one that answers there and still fails to
// connect has refused the connection, as a server does to a client without
// its key.
XDisplayCheck checkX11Display(const std::string &display)
{
    if (display.empty())
        return {};
    char *host = nullptr;
    int number = 0;
    int screen = 0;
    if (!xcb_parse_display(display.c_str(), &host, &number, &screen))
        return {XDisplay::invalidName, 0};
    const bool local = !host || !*host || std::string_view(host) == "unix";
    std::free(host);
    bool socketAnswered = false;
    if (local && display.front() == ':') {
        const std::string file = "/tmp/.X11-unix/X" + std::to_string(number);
        socketAnswered = socketAnswers(std::string(1, '\0') + file) || socketAnswers(file);
        if (!socketAnswered)
            return {XDisplay::unreachable, screen};
    }
    xcb_connection_t *connection = nullptr;
    {
        const QuietStandardError quiet;
        connection = xcb_connect(display.c_str(), &screen);
    }
    XDisplayCheck check{socketAnswered ? XDisplay::refused : XDisplay::unreachable, screen};
    if (const int error = xcb_connection_has_error(connection); error == XCB_CONN_CLOSED_INVALID_SCREEN) {
        check.state = XDisplay::screenMissing;
    } else if (!error) {
        const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
        check.state = screen >= 0 && screen < screens ? XDisplay::answers : XDisplay::screenMissing;
    }
    xcb_disconnect(connection);
    return check;
}

// The file of keys an X connection offers: XAUTHORITY, or ~/.Xauthority.
QString keyFile()
{
    if (const std::string file = env("XAUTHORITY"); !file.empty())
        return QString::fromLocal8Bit(file);
    return QString::fromLocal8Bit(env("HOME")) + QStringLiteral("/.Xauthority");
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

// The folders where Qt looks for platform plugins.
QStringList platformPluginFolders()
{
    QStringList folders;
    if (const QString path = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !path.isEmpty())
        folders << path;
    const QStringList pluginPaths =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &path : pluginPaths)
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return folders;
}

// Whether a platform plugin whose file name matches pattern is installed:
// Debian's qt6-wayland puts libqwayland-generic.so and its kin there.
bool platformPluginInstalled(const QString &pattern)
{
    for (const QString &folder : platformPluginFolders()) {
        if (!QDir(folder).entryList({pattern}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

bool isWayland(std::string_view platform)
{
    return platform.substr(0, 7) == "wayland";
}

} // namespace

QStringList listedPlatforms(const QString &setting)
{
    // As Qt reads it: empty entries and empty parts are passed over, and
    // names are not told apart by case.
    QStringList platforms;
    for (const QString &entry : setting.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            platforms << parts.first().toLower();
    }
    return platforms;
}

namespace {

// The line for an X display that cannot be used, or none when it can.
std::optional<QString> x11Problem(const AboutProgram &about, const std::string &display)
{
    const XDisplayCheck check = checkX11Display(display);
    const QString name = QString::fromLocal8Bit(display);
    switch (check.state) {
    case XDisplay::answers:
        return std::nullopt;
    case XDisplay::none:
        return about.texts.noDisplay.arg(about.name);
    case XDisplay::invalidName:
        return about.texts.displayNameInvalid.arg(about.name, name);
    case XDisplay::unreachable:
        return about.texts.displayUnreachable.arg(about.name, name);
    case XDisplay::refused:
        return about.texts.displayRefused.arg(about.name, name, keyFile());
    case XDisplay::screenMissing:
        return about.texts.screenMissing.arg(about.name, name).arg(check.screen);
    }
    return std::nullopt;
}

// What stands in the way of the platforms QT_QPA_PLATFORM names, tried in
// order as Qt tries them: none when one of them can start, else the cause
// for the first.
std::optional<QString> listedPlatformProblem(const AboutProgram &about, const QStringList &platforms)
{
    std::optional<QString> first;
    for (const QString &platform : platforms) {
        const std::string key = platform.toStdString();
        std::optional<QString> problem;
        if (isWayland(key)) {
            if (!waylandDisplayExists())
                problem = about.texts.platformWithoutSession.arg(about.name, platform);
            else if (!platformPluginInstalled(QStringLiteral("libq%1*").arg(platform)))
                problem = about.texts.waylandWithoutPlugin.arg(about.name);
        } else if (!platformPluginInstalled(QStringLiteral("libq%1.so").arg(platform))) {
            problem = about.texts.unknownPlatform.arg(about.name, platform);
        } else if (platform == QLatin1String("xcb")) {
            problem = x11Problem(about, env("DISPLAY"));
        }
        if (!problem)
            return std::nullopt;
        if (!first)
            first = problem;
    }
    return first;
}

} // namespace

DisplayChoice chooseDisplay(const AboutProgram &about)
{
    const std::string setting = env("QT_QPA_PLATFORM");
    DisplayChoice choice;
    if (!setting.empty()) {
        // The user's own choice is obeyed.
        const QStringList platforms = listedPlatforms(QString::fromLocal8Bit(setting));
        if (platforms.isEmpty())
            choice.problem = about.texts.noPlatformNamed.arg(about.name, QString::fromLocal8Bit(setting));
        else
            choice.problem = listedPlatformProblem(about, platforms);
        return choice;
    }
    // Qt, left to choose, would take Wayland in a Wayland session where its
    // plugin is installed. On X the programs see the windows of the programs
    // they start, and their boxes and windows go where they are put, with
    // the desktop's own frames: where an X display answers (in a Wayland
    // session, XWayland), they run on X.
    const std::string display = env("DISPLAY");
    const bool waylandWithPlugin = waylandDisplayExists() && platformPluginInstalled(QStringLiteral("libqwayland*"));
    if (!display.empty()) {
        choice.problem = x11Problem(about, display);
        if (!choice.problem) {
            choice.platform = QStringLiteral("xcb");
            return choice;
        }
        // Qt tries Wayland, then X: a session with Wayland does without X.
        if (waylandWithPlugin)
            choice.problem = std::nullopt;
    } else if (waylandWithPlugin) {
        // Wayland alone: Qt takes it.
    } else if (waylandDisplayExists()) {
        // Qt would try its Wayland plugin, then X, and abort.
        choice.problem = about.texts.waylandWithoutPlugin.arg(about.name);
    } else {
        choice.problem = about.texts.noDisplay.arg(about.name);
    }
    return choice;
}

QString platformFailure(const AboutProgram &about, const QString &startedPlatform)
{
    const QString setting = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QStringList listed = listedPlatforms(setting);
    QString platform = startedPlatform;
    if (platform.isEmpty())
        platform = listed.isEmpty() ? QStringLiteral("xcb") : listed.first();
    if (platform == QLatin1String("xcb")) {
        if (const auto problem = x11Problem(about, env("DISPLAY")))
            return *problem;
    }
    // A platform chosen here, not by the user.
    if (setting.isEmpty() || process::childDefaults().dropPlatform)
        return about.texts.platformFailed.arg(about.name, platform);
    return about.texts.platformCannotStart.arg(about.name, platform);
}

} // namespace vcl
