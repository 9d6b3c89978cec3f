// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace vcl {

class ChildReaper;

// Watches the first moments of a program this process has just started
// (WinExec) and tells whether the start has taken: the program is still
// running when the watch time is over, or it ended with exit code 0 within
// it. A program that ended with another code, or was killed by a signal,
// within the watch time did not really start, as when Wine gives up on a
// program it cannot load.
//
// Nothing blocks: the watch listens on a process descriptor (pidfd) with a
// socket notifier in the event loop, and a single-shot timer ends the watch.
// It decides once (decided()). Where no process descriptor can be had after
// the start (no descriptor left, an old kernel), it decides at once that the
// start has taken: a start that happened is never reported as failed.
//
// It also collects the program's exit status when the program ends, within
// the watch time or long after it, so no zombie is left while this process
// runs; without a process descriptor it looks for the end once a second.
// Deleting the watch before the program has ended hands the collecting to
// the application object, so the program is still collected when it ends.
//
// A program that stays open (its window usable while the started program
// runs) creates a watch parented to one of its objects right after a
// successful start, connects decided() to a slot that reads outcome() and
// reports a failed start, and deletes the watch later (deleteLater from that
// slot is fine). A program that ends after the start waits for decided(),
// for example in a nested event loop with its window hidden, and then ends;
// the started program outlives it in a session of its own.
class StartWatch : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Watching, // not decided yet
        Taken, // still running after the watch time, or no way to watch it
        Exited, // ended within the watch time; exitCode() tells how
        Killed, // killed within the watch time by signalNumber()
        EndedUnknown, // ended within the watch time, collected elsewhere: how is not known
    };

    // child: a child of this process, started and not yet waited for; the
    // watch takes over collecting it.
    StartWatch(pid_t child, std::chrono::milliseconds watchTime, QObject *parent = nullptr);
    ~StartWatch() override;

    Outcome outcome() const { return m_outcome; }
    bool isDecided() const { return m_outcome != Outcome::Watching; }
    // Whether the start has taken: still running after the watch, no way to
    // watch it, or ended within the watch with exit code 0.
    bool taken() const;
    // How the program ended within the watch: its exit code when it exited,
    // the signal's number when it was killed; 0 otherwise.
    int exitCode() const { return m_outcome == Outcome::Exited ? m_code : 0; }
    int signalNumber() const { return m_outcome == Outcome::Killed ? m_code : 0; }

    // Whether the program has ended and its exit status was collected.
    bool collected() const;

Q_SIGNALS:
    // The outcome is known; emitted once, never from within the constructor.
    void decided();

private:
    void childEnded(std::optional<int> waitStatus);
    void decide(Outcome outcome, int code = 0);

    Outcome m_outcome = Outcome::Watching;
    int m_code = 0;
    ChildReaper *m_reaper = nullptr; // a child object, or the application's once this is gone
};

// Collects a child of this process that nobody else waits for once it ends,
// so that no zombie is left: the application object's work, without a watch.
void collectWhenEnded(pid_t child);

} // namespace vcl
