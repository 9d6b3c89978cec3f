// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vcl/exception.h>
#include <vcl/startwatch.h>
#include <vcl/winexec.h>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

// A start of the exercise program that did not happen; the application
// object reports it, and the launcher stays open for another pick.
class EExerciseStart : public vcl::Exception
{
public:
    using vcl::Exception::Exception;
};

// What follows a written hand-off file: the exercise program is started and
// the launcher ends. The window calls these; tests put a recorder in their
// place.
class ExerciseStart
{
public:
    // How long a start is watched before it counts as taken. Wine gives up
    // on a program it cannot load within 0.02-0.6 s on an idle PC, but when
    // its server is not running yet (the usual case: no other Windows
    // program open) a busy PC took 3-3.6 s for the same failure; the longest
    // watch there is to reach it. A started program that works is not kept
    // waiting: the watch only keeps the hidden launcher process alive, and a
    // Wine folder that Wine first has to set up (10-13 s) is beyond any short
    // watch.
    static constexpr std::chrono::milliseconds defaultWatchTime{5000};

    explicit ExerciseStart(std::chrono::milliseconds watchTime = defaultWatchTime,
                           QByteArray wineFolder = vcl::debianWineFolder);
    virtual ~ExerciseStart() = default;

    // Starts "drill.exe" hidden: a Linux program directly, a Windows program
    // through Wine. Throws EExerciseStart, with the windows as they are, when
    // no program counts as "drill.exe", when it is a Windows program and
    // Wine (or its 32-bit part, for a 32-bit program) is missing, or when the
    // system refuses to start it. Once started, the application's windows
    // are hidden at once and the start is watched, with no handler running:
    // returns, the windows still hidden, when the start has taken; when the
    // program ended at once with an error or a signal, shows the windows
    // again and throws EExerciseStart telling how it ended.
    virtual void startExercise();
    // Ends the launcher with exit code 0 through the application's orderly
    // shutdown; no further input reaches a handler.
    virtual void endLauncher();

    // A start without waiting, for a program that stays open: starts
    // "drill.exe" as startExercise does and returns the watch of the
    // started program (see vcl::StartWatch), owned by the caller, or none
    // when even the watch could not be made (the start counts as taken).
    // Throws EExerciseStart for a start that failed before the program ran;
    // nothing after a successful start throws. A window that stays open
    // keeps the watch (or hands it to a parent with release()), reports
    // failureText() when decided() brings a start that did not take, and
    // may delete the watch then: the program is still collected when it
    // ends.
    struct Started
    {
        std::unique_ptr<vcl::StartWatch> watch;
        bool throughWine = false;
    };
    Started start() const;

    // The text for a start that did not take, as the watch saw it end.
    static QString failureText(vcl::StartWatch::Outcome outcome, int code, bool throughWine);

private:
    std::chrono::milliseconds m_watchTime;
    QByteArray m_wineFolder;
};

// The start for a window that stays open after it, as the test's results
// do: nothing is hidden and nothing ends. The start is watched in the
// background while the window stays usable, and a start that did not take
// is reported in the application object's error box as soon as the watch
// has seen the program end. The watches belong to owner; one that is still
// running when owner goes hands the collecting of its program to the
// application object.
class BackgroundExerciseStart : public ExerciseStart
{
public:
    explicit BackgroundExerciseStart(QObject *owner, std::chrono::milliseconds watchTime = defaultWatchTime,
                                     QByteArray wineFolder = vcl::debianWineFolder);

    // Starts "drill.exe" as the launcher does and returns at once. Throws
    // EExerciseStart only for a start that failed before the program ran.
    void startExercise() override;

private:
    QObject *m_owner;
};
