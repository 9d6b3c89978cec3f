// SPDX-License-Identifier: GPL-3.0-or-later
#include "exerciseprogram.h"

#include <cstring>
#include <new>

using namespace Qt::StringLiterals;

ExerciseProgram::ExerciseProgram(std::chrono::milliseconds watchTime, QByteArray wineFolder)
    : m_watchTime(watchTime)
    , m_wineFolder(std::move(wineFolder))
{
}

ExerciseProgram::Started ExerciseProgram::startWatched() const
{
    const vcl::StartResult result = vcl::WinExec("drill.exe", vcl::SW_HIDE, m_wineFolder);
    switch (result.outcome) {
    case vcl::StartResult::Started:
        break;
    case vcl::StartResult::NotFound:
        throw EExerciseStart(u"Праграма «drill.exe» не знойдзена"_s);
    case vcl::StartResult::NeedsWine:
        throw EExerciseStart(u"Праграма «drill.exe» створана для Windows; каб яе запусціць, усталюйце Wine"_s);
    case vcl::StartResult::NeedsWine32:
        throw EExerciseStart(
            u"Праграма «drill.exe» 32-бітная; каб яе запусціць, усталюйце 32-бітную частку Wine (wine32)"_s);
    case vcl::StartResult::No32BitSupport:
        throw EExerciseStart(u"Праграма «drill.exe» 32-бітная, а гэты камп’ютар не запускае 32-бітных праграм: "
                             "іх падтрымку трэба ўключыць у ядры Linux"_s);
    case vcl::StartResult::Refused:
        throw EExerciseStart(u"Не ўдалося запусціць праграму «drill.exe» (%1)"_s
                                 .arg(QString::fromLocal8Bit(std::strerror(result.error))));
    }
    // The program runs: from here on nothing may turn into a failed start.
    Started started;
    started.throughWine = result.throughWine;
    try {
        started.watch = std::make_unique<vcl::StartWatch>(result.pid, m_watchTime);
    } catch (const std::bad_alloc &) {
    }
    return started;
}

QString ExerciseProgram::failureText(const vcl::StartWatch &watch, bool throughWine)
{
    const bool killed = watch.outcome() == vcl::StartWatch::Outcome::Killed;
    return failureText(watch.outcome(), killed ? watch.signalNumber() : watch.exitCode(), throughWine);
}

QString ExerciseProgram::failureText(vcl::StartWatch::Outcome outcome, int code, bool throughWine)
{
    const bool killed = outcome == vcl::StartWatch::Outcome::Killed;
    const QString how = outcome == vcl::StartWatch::Outcome::EndedUnknown ? u"код невядомы"_s
                                                                          : (killed ? u"сігнал %1"_s : u"код %1"_s).arg(code);
    if (!throughWine)
        return u"Праграма «drill.exe» спынілася адразу пасля запуску (%1)"_s.arg(how);
    QString text = u"Wine не змог запусціць праграму «drill.exe» (%1)"_s.arg(how);
    // Wine's code for a library (DLL) that could not be loaded.
    if (outcome == vcl::StartWatch::Outcome::Exited && code == 53)
        text += u": не ўдалося загрузіць патрэбную ёй бібліятэку DLL. Калі папка Wine (звычайна ~/.wine) "
                "была створана да ўсталявання 32-бітнай часткі Wine (wine32), перайменуйце яе, напрыклад у "
                "~/.wine-old, і Wine створыць яе нанова пры наступным запуску. Інакш скапіюйце праграму "
                "нанова разам з усімі яе файламі"_s;
    return text;
}
