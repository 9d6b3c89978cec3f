// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <sys/types.h>

class QCoreApplication;
class QSocketNotifier;
class QTimer;

namespace process {

// Collects one child's exit status when it ends, so that no zombie is left:
// woken by its process descriptor where one can be had, otherwise by looking
// once a second.
class ChildReaper : public QObject
{
public:
    // child: a child of this process, started and not yet waited for.
    ChildReaper(pid_t child, QObject *parent);
    ~ChildReaper() override;

    // Whether the child's end can be waited for on a process descriptor.
    bool watchable() const { return m_fd >= 0; }
    bool collected() const { return m_collected; }

    // From now on the application object's: it collects the child when it
    // ends, and then goes.
    void handTo(QCoreApplication *application);

    // Called once the child has ended, with its wait status where it could
    // be collected here (none: collected elsewhere, how it ended unknown).
    std::function<void(std::optional<int>)> onEnded;

    // Collects the child if it has ended.
    void collect();

private:
    pid_t m_child;
    int m_fd;
    bool m_collected = false;
    // Qt children of this object, deleted with it.
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_poll = nullptr;
};

// Collects a child of this process that nobody else waits for once it ends,
// so that no zombie is left: the application object's work, without a
// watch. Without an application object it waits for the child's end.
void collectWhenEnded(pid_t child);

} // namespace process
