// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisestart.h"

#include <process/keptoutput.h>
#include <process/startwatch.h>
#include <process/windowsource.h>
#include <wine/diagnosis.h>
#include <wine/winexec.h>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace handoff {

// The exercise program "drill.exe": found, started hidden (a Linux program
// directly, a Windows program through Wine) and watched through its first
// moments. Both programs' ways of starting it build on this.
class ExerciseProgram
{
public:
    // How long a start that shows no window is watched before it counts as
    // taken (one that shows a window has taken then; a new Wine prefix's
    // set-up is waited for besides: StartWatch). Wine gives up on a program
    // it cannot load within 0.02-0.6 s on an idle PC, but when its server is
    // not running yet (the usual case: no other Windows program open) a busy
    // PC took 3-3.6 s for the same failure; the longest watch there is to
    // reach it.
    static constexpr std::chrono::milliseconds defaultWatchTime{5000};

    // wineInstallation: where Wine's loaders lie (wine::WinExec).
    explicit ExerciseProgram(std::chrono::milliseconds watchTime = defaultWatchTime,
                             QByteArray wineInstallation = wine::debianInstallation);

    struct Started
    {
        std::unique_ptr<process::StartWatch> watch; // none when even the watch could not be made
        bool throughWine = false;
        bool windows32Bit = false; // a 32-bit Windows program, through Wine
        // What Wine writes to its diagnostic output, kept to tell why a start
        // failed; copied to this program's own diagnostic output once the
        // watch decides. None for a Linux program.
        std::shared_ptr<process::KeptOutput> wineOutput;
    };

    // Starts "drill.exe" without waiting and returns the watch of the
    // started program, owned by the caller; without a watch the start counts
    // as taken. Throws EExerciseStart for a start that failed before the
    // program ran (no program, no Wine or no 32-bit Wine for it, refused by
    // the system); nothing after a successful start throws. The caller
    // reports failureText() when the watch decides that the start did not
    // take, and may delete the watch at any time: the program is still
    // collected when it ends.
    Started startWatched() const;

    // Where the watch looks for the program's windows, made afresh before
    // each start: the programs give the X display's (windowing::
    // displayWindows). Without one the watch sees no windows, and the watch
    // time alone decides.
    using WindowSourceMaker = std::function<std::shared_ptr<process::WindowSource>()>;
    void setWindowSource(WindowSourceMaker windows);

    // The text of a start that failed before the program ran (any outcome
    // but Started; error: the system's errno for Refused, failedCall: the
    // call that failed, where known). Like every text
    // below, it tells the learner what happened and what to do, then, after
    // the words to tell the teacher or technician, the cause for the
    // technician; it ends with a full stop.
    static QString startFailureText(wine::StartResult::Outcome outcome, int error = 0,
                                    const char *failedCall = nullptr);
    // The text for a start that did not take, as the watch saw it end; for
    // a start through Wine, with the cause read from Wine's output
    // (Started::wineOutput; none: nothing kept).
    static QString failureText(const process::StartWatch &watch, bool throughWine, bool windows32Bit,
                               const process::KeptOutput *wineOutput);
    // The same for an end told by its outcome and its exit code or signal,
    // with what Wine's output said (nothing, by default), and whether the
    // program is a 32-bit Windows program.
    static QString failureText(process::StartWatch::Outcome outcome, int code, bool throughWine,
                               const wine::Diagnosis &diagnosis = wine::Diagnosis(), bool program32Bit = false);

private:
    std::chrono::milliseconds m_watchTime;
    QByteArray m_wineInstallation;
    WindowSourceMaker m_windows;
};

} // namespace handoff
