// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "programwindows.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace process {

class ChildReaper;

// Watches the first moments of a program this process has just started
// (spawnDetached) and tells whether the start has taken: the program is still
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
// Where the watch can see windows (a window source that answers, on X11),
// the start has taken as soon as a window of the program, or of a program
// it started, is shown, the way the learner knows it has started: one shown
// before the program ended counts, however short, and whether it is the
// program's is decided as it maps (ProgramWindows). A program that shows
// none counts as taken once it has run for the watch time, and an end with
// another code than 0 before its window came is a failed start. While a
// set-up comes before the program (told at the start, or a set-up process
// of the program running, such as Wine setting up its prefix), the watch
// waits longer, up to the set-up limit, and then the watch time again from
// the set-up's end. Where no windows can be seen (offscreen, or a program
// running on Wayland, which shows a client none of the other clients'
// windows), the rule above holds as it is: the watch is blind to the
// program's window, so a program that ends with another code than 0 within
// the watch time after its window was shown counts as a failed start, and
// one that shows its window at once still keeps the launcher waiting for
// the whole watch time. The programs therefore run on X wherever a session
// offers it (XWayland).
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
        Taken, // its window shown (windowShown()), still running after the watch time, or no way to watch it
        Exited, // ended within the watch time; exitCode() tells how
        Killed, // killed within the watch time by signalNumber()
        EndedUnknown, // ended within the watch time, collected elsewhere: how is not known
    };

    // What the watch looks at besides the program's end.
    struct Sight
    {
        // Where the program's windows are looked for; none: not at all.
        std::shared_ptr<WindowSource> windows;
        // Which of the program's processes are set-ups and helpers
        // (ProgramWindows); none: all are the program's.
        RoleOf roleOf;
        // A set-up comes first (Wine has no prefix yet at the start).
        bool settingUpAtStart = false;
        // How long a set-up is waited for, from the start: Wine setting up
        // a prefix took 7-8.5 s on a slow PC, and takes longer on an old one.
        std::chrono::milliseconds setupLimit{60000};
    };

    // child: a child of this process, started and not yet waited for; the
    // watch takes over collecting it.
    StartWatch(pid_t child, std::chrono::milliseconds watchTime, QObject *parent = nullptr);
    StartWatch(pid_t child, std::chrono::milliseconds watchTime, Sight sight, QObject *parent = nullptr);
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

    // Whether a window of the program was shown before the watch decided.
    bool windowShown() const { return m_windowShown; }

Q_SIGNALS:
    // The outcome is known; emitted once, never from within the constructor.
    void decided();

private:
    void childEnded(std::optional<int> waitStatus);
    void decide(Outcome outcome, int code = 0);
    void watchWindows(std::chrono::milliseconds watchTime, const Sight &sight);
    void lookAtWindows();

    Outcome m_outcome = Outcome::Watching;
    int m_code = 0;
    ChildReaper *m_reaper = nullptr; // a child object, or the application's once this is gone
    bool m_windowShown = false;
    // Watching for windows (watchWindows).
    struct WindowRule;
    std::unique_ptr<WindowRule> m_windowRule;
};

} // namespace process
