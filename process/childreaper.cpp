// SPDX-License-Identifier: GPL-3.0-or-later
#include "childreaper.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace process {

ChildReaper::ChildReaper(pid_t child, QObject *parent)
    : QObject(parent)
    , m_child(child)
    , m_fd(int(::syscall(SYS_pidfd_open, child, 0)))
{
    // No such process: it has ended and was collected elsewhere already.
    if (m_fd < 0 && errno == ESRCH) {
        m_collected = true;
        return;
    }
    // A process descriptor becomes readable when the child ends. Where it cannot be had for
    // another reason than ESRCH, such as a kernel without the call, the timer looks instead.
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ChildReaper::collect);
    } else {
        m_poll = new QTimer(this);
        connect(m_poll, &QTimer::timeout, this, &ChildReaper::collect);
        m_poll->start(std::chrono::seconds(1));
    }
}

ChildReaper::~ChildReaper()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ChildReaper::handTo(QCoreApplication *application)
{
    setParent(application);
    // Deletion is put off to the event loop because collect() calls onEnded from within this
    // object: a direct delete would destroy the function while it runs.
    onEnded = [this](std::optional<int>) { deleteLater(); };
}

void ChildReaper::collect()
{
    if (m_collected)
        return;
    int status = 0;
    pid_t result = 0;
    do
        result = ::waitpid(m_child, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    // Zero means the child still runs, so the watch stays on for a later call.
    if (result == 0)
        return;
    // ECHILD: someone else collected it (a SIGCHLD ignored after all, or
    // another wait): it has ended, and how is not known.
    m_collected = true;
    // Switched off before the descriptor is closed, or Qt would go on watching a number that the
    // next file opened may take.
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_poll)
        m_poll->stop();
    if (m_fd >= 0) {
        ::close(m_fd);
        // Keeps the destructor from closing that number a second time.
        m_fd = -1;
    }
    if (onEnded)
        onEnded(result == m_child ? std::optional<int>(status) : std::nullopt);
}

void collectWhenEnded(pid_t child)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        ::waitpid(child, nullptr, 0);
        return;
    }
    (new ChildReaper(child, application))->handTo(application);
}

} // namespace process
