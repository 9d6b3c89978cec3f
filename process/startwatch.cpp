// SPDX-License-Identifier: GPL-3.0-or-later
#include "startwatch.h"

#include "childreaper.h"
#include "programwindows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <sys/wait.h>

namespace process {

// The window rule's state: what it looks with, and its times.
struct StartWatch::WindowRule
{
    WindowRule(pid_t child, std::shared_ptr<WindowSource> source, RoleOf roleOf)
        : windows(child, std::move(source), std::move(roleOf))
    {
    }

    ProgramWindows windows;
    QElapsedTimer sinceStart;
    std::chrono::milliseconds watchTime{0};
    std::chrono::milliseconds setupLimit{0};
    // A set-up is to come (told at the start) or runs now.
    bool settingUp = false;
    // Whether the set-up was seen running: it runs from a moment after the
    // start.
    bool setupSeen = false;
    // When the watch time runs out, from the start or from the set-up's end.
    std::chrono::milliseconds deadline{0};
    QTimer *looks = nullptr; // a child of the watch
};

StartWatch::StartWatch(pid_t child, std::chrono::milliseconds watchTime, QObject *parent)
    : StartWatch(child, watchTime, Sight{}, parent)
{
}

StartWatch::StartWatch(pid_t child, std::chrono::milliseconds watchTime, Sight sight, QObject *parent)
    : QObject(parent)
    , m_reaper(new ChildReaper(child, this))
{
    m_reaper->onEnded = [this](std::optional<int> status) { childEnded(status); };
    if (m_reaper->collected()) {
        QTimer::singleShot(0, this, [this] { childEnded(std::nullopt); });
        return;
    }
    if (m_reaper->watchable() && sight.windows) {
        m_windowRule = std::make_unique<WindowRule>(child, std::move(sight.windows), std::move(sight.roleOf));
        // Where no windows can be seen, the watch time alone decides.
        if (m_windowRule->windows.seesWindows()) {
            watchWindows(watchTime, sight);
            return;
        }
        m_windowRule.reset();
    }
    // Without a process descriptor there is no telling how the start went:
    // it happened, so it counts as taken.
    const auto timeLeft = m_reaper->watchable() ? watchTime : std::chrono::milliseconds(0);
    // A precise timer: a coarse one may end a 5 s watch a quarter second
    // early, before a failure that the watch is there to see.
    QTimer::singleShot(timeLeft, Qt::PreciseTimer, this, [this] {
        if (!isDecided())
            decide(Outcome::Taken);
    });
}

StartWatch::~StartWatch()
{
    if (m_reaper->collected())
        return;
    // The program runs on: the application object collects it when it ends.
    if (QCoreApplication *application = QCoreApplication::instance())
        m_reaper->handTo(application);
}

bool StartWatch::taken() const
{
    return m_outcome == Outcome::Taken || (m_outcome == Outcome::Exited && m_code == 0);
}

bool StartWatch::collected() const
{
    return m_reaper->collected();
}

void StartWatch::childEnded(std::optional<int> wait)
{
    if (isDecided())
        return;
    // A window shown since the last look, and perhaps closed again with the
    // program's end, is a start that took: one last look.
    if (m_windowRule) {
        const std::optional<ProgramSight> sight = m_windowRule->windows.look();
        if (sight && sight->windowShown) {
            m_windowShown = true;
            decide(Outcome::Taken);
            return;
        }
    }
    if (!wait) {
        decide(Outcome::EndedUnknown);
        return;
    }
    const int status = *wait;
    if (WIFSIGNALED(status))
        decide(Outcome::Killed, WTERMSIG(status));
    else
        decide(Outcome::Exited, WIFEXITED(status) ? WEXITSTATUS(status) : 0);
}

void StartWatch::decide(Outcome outcome, int code)
{
    m_outcome = outcome;
    m_code = code;
    if (m_windowRule)
        m_windowRule->looks->stop();
    Q_EMIT decided();
}

void StartWatch::watchWindows(std::chrono::milliseconds watchTime, const Sight &sight)
{
    WindowRule &rule = *m_windowRule;
    rule.sinceStart.start();
    rule.watchTime = watchTime;
    rule.setupLimit = std::max(sight.setupLimit, watchTime);
    rule.settingUp = sight.settingUpAtStart;
    rule.deadline = watchTime;
    // The windows are looked at ten times a second: a window the program
    // shows is noticed within 0.1 s, which a learner takes as at once, and
    // each look costs the X server only one round trip per level of the
    // window tree.
    rule.looks = new QTimer(this);
    connect(rule.looks, &QTimer::timeout, this, &StartWatch::lookAtWindows);
    rule.looks->start(std::chrono::milliseconds(100));
}

void StartWatch::lookAtWindows()
{
    if (isDecided())
        return;
    WindowRule &rule = *m_windowRule;
    const std::chrono::milliseconds elapsed(rule.sinceStart.elapsed());
    const std::optional<ProgramSight> sight = rule.windows.look();
    if (sight && sight->windowShown) {
        m_windowShown = true;
        decide(Outcome::Taken);
        return;
    }
    const bool settingUpNow = sight && sight->settingUp;
    rule.setupSeen = rule.setupSeen || settingUpNow;
    // Whether a set-up runs: when one was told to come at the start, until
    // a set-up has been seen and has ended; otherwise only while one is seen
    // running (Wine updating its prefix).
    const bool settingUp = settingUpNow || (rule.settingUp && !rule.setupSeen);
    if (rule.settingUp && !settingUp)
        rule.deadline = std::max(rule.deadline, elapsed + rule.watchTime);
    rule.settingUp = settingUp;
    if (elapsed < (settingUp ? rule.setupLimit : rule.deadline))
        return;
    decide(Outcome::Taken);
}

} // namespace process
