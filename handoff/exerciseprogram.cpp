// SPDX-License-Identifier: GPL-3.0-or-later
#include "exerciseprogram.h"

#include "winediagnosis.h"

#include <vcl/keptoutput.h>
#include <vcl/windowwatch.h>

#include <QFile>

#include <cstring>
#include <new>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

ExerciseProgram::ExerciseProgram(std::chrono::milliseconds watchTime, QByteArray wineFolder)
    : m_watchTime(watchTime)
    , m_wineFolder(std::move(wineFolder))
{
}

ExerciseProgram::Started ExerciseProgram::startWatched() const
{
    // The display's windows are followed from before the start: the
    // program may show its window at once, and for a moment only.
    std::shared_ptr<vcl::WindowSource> windows;
    try {
        windows = vcl::displayWindows();
    } catch (const std::bad_alloc &) {
    }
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
    started.windows32Bit = result.windows32Bit;
    try {
        vcl::StartWatch::Sight sight;
        sight.windows = std::move(windows);
        // Wine sets up a Wine folder that has no registry yet before it
        // starts the program.
        sight.settingUpAtStart
            = result.throughWine && !QFile::exists(wineFolder() + QStringLiteral("/system.reg"));
        started.watch = std::make_unique<vcl::StartWatch>(result.pid, m_watchTime, std::move(sight));
        started.watch->keepOutput(result.wineOutput);
    } catch (const std::bad_alloc &) {
    }
    return started;
}

QString ExerciseProgram::failureText(const vcl::StartWatch &watch, bool throughWine, bool windows32Bit)
{
    const bool killed = watch.outcome() == vcl::StartWatch::Outcome::Killed;
    WineDiagnosis diagnosis;
    if (throughWine && watch.keptOutput())
        diagnosis = diagnoseWine(watch.keptOutput()->read());
    return failureText(watch.outcome(), killed ? watch.signalNumber() : watch.exitCode(), throughWine, diagnosis,
                       windows32Bit);
}

QString ExerciseProgram::failureText(vcl::StartWatch::Outcome outcome, int code, bool throughWine)
{
    return failureText(outcome, code, throughWine, WineDiagnosis(), false);
}

namespace {

// The user's login name.
QString userName()
{
    const passwd *user = ::getpwuid(::geteuid());
    return user && user->pw_name ? QFile::decodeName(user->pw_name) : QString::number(::geteuid());
}

} // namespace

QString ExerciseProgram::failureText(vcl::StartWatch::Outcome outcome, int code, bool throughWine,
                                     const WineDiagnosis &diagnosis, bool program32Bit)
{
    const bool killed = outcome == vcl::StartWatch::Outcome::Killed;
    const QString how = outcome == vcl::StartWatch::Outcome::EndedUnknown ? u"код невядомы"_s
                                                                          : (killed ? u"сігнал %1"_s : u"код %1"_s).arg(code);
    if (!throughWine)
        return u"Праграма «drill.exe» спынілася адразу пасля запуску (%1)"_s.arg(how);
    const QString text = u"Wine не змог запусціць праграму «drill.exe» (%1)"_s.arg(how);
    const QString tell = u". Скажыце настаўніку або тэхніку: "_s;
    if (killed)
        return text;
    // Wine's code for a library (DLL) that could not be loaded.
    const bool code53 = outcome == vcl::StartWatch::Outcome::Exited && code == 53;
    // A 32-bit program whose Wine folder lacks Wine's 32-bit files: Wine
    // cannot load its own kernel32.dll (code 53, said as such or not).
    const bool no32BitFiles = program32Bit
        && (diagnosis.cause == WineDiagnosis::MissingSystemLibrary
            || (code53 && diagnosis.cause == WineDiagnosis::Unknown));
    if (no32BitFiles)
        return text + u": не ўдалося загрузіць 32-бітныя бібліятэкі Wine"_s + tell
            + u"папка Wine «%1» створана да ўсталявання 32-бітнай часткі Wine (wine32), яе трэба стварыць нанова"_s
                  .arg(wineFolder());
    switch (diagnosis.cause) {
    case WineDiagnosis::MissingSystemLibrary:
        return text + u": не ўдалося загрузіць бібліятэкі Wine"_s + tell
            + u"папка Wine «%1» пашкоджана, яе трэба стварыць нанова"_s.arg(wineFolder());
    case WineDiagnosis::MissingLibrary:
        return text + u": няма патрэбнай ёй бібліятэкі «%1»"_s.arg(diagnosis.name) + tell
            + u"трэба скапіяваць праграму нанова разам з «%1» і іншымі яе файламі"_s.arg(diagnosis.name);
    case WineDiagnosis::ForeignFolder:
        return text + u": папка Wine «%1» належыць іншаму карыстальніку"_s.arg(diagnosis.name) + tell
            + u"уладальнікам папкі трэба зрабіць карыстальніка «%1»"_s.arg(userName());
    case WineDiagnosis::Unknown:
        break;
    }
    if (code53)
        return text + u": не ўдалося загрузіць патрэбную ёй бібліятэку DLL"_s + tell
            + u"трэба скапіяваць праграму нанова разам з усімі яе файламі"_s;
    if (!diagnosis.wineMessage.isEmpty())
        return text + tell + u"Wine паведаміў «%1»"_s.arg(diagnosis.wineMessage);
    return text;
}
