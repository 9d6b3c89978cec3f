// SPDX-License-Identifier: GPL-3.0-or-later
#include "exerciseprogram.h"

#include <wine/prefix.h>
#include <wine/processroles.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <new>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace handoff {

ExerciseProgram::ExerciseProgram(std::chrono::milliseconds watchTime, QByteArray wineInstallation)
    : m_watchTime(watchTime)
    , m_wineInstallation(std::move(wineInstallation))
{
}

void ExerciseProgram::setWindowSource(WindowSourceMaker windows)
{
    m_windows = std::move(windows);
}

ExerciseProgram::Started ExerciseProgram::startWatched() const
{
    // The display's windows are followed from before the start: the
    // program may show its window at once, and for a moment only.
    std::shared_ptr<process::WindowSource> windows;
    try {
        if (m_windows)
            windows = m_windows();
    } catch (const std::bad_alloc &) {
    }
    const wine::StartResult result = wine::WinExec("drill.exe", wine::SW_HIDE, m_wineInstallation);
    if (!result.started())
        throw EExerciseStart(startFailureText(result.outcome, result.error, result.failedCall));
    // The program runs: from here on nothing may turn into a failed start.
    Started started;
    started.throughWine = result.throughWine;
    started.windows32Bit = result.windows32Bit;
    started.wineOutput = result.wineOutput;
    try {
        process::StartWatch::Sight sight;
        sight.windows = std::move(windows);
        // Wine's set-up and helpers are not the program.
        sight.roleOf = wine::processRole;
        // Wine sets up a prefix that has no registry yet before it starts
        // the program.
        sight.settingUpAtStart = result.throughWine && wine::prefixNeedsSetUp(wine::userPrefix());
        // Wine may take long to show the program's window (a slow PC, the
        // morning after an upgrade), and the program may fail after the
        // watch time: it is watched until its window shows or it ends. Wine
        // telling of a crash, or that the window cannot show, ends the watch
        // at once: the program would never show it.
        sight.untilWindow = result.throughWine;
        if (const std::shared_ptr<process::KeptOutput> output = result.wineOutput) {
            sight.failing = [output] {
                const wine::Diagnosis::Cause cause = wine::diagnose(output->read(64 * 1024)).cause;
                return cause == wine::Diagnosis::Crashed || cause == wine::Diagnosis::NoDisplay;
            };
        }
        started.watch = std::make_unique<process::StartWatch>(result.pid, m_watchTime, std::move(sight));
        // What Wine said during the start still reaches this program's own
        // diagnostic output, as when it wrote there itself.
        if (const std::shared_ptr<process::KeptOutput> output = result.wineOutput) {
            QObject::connect(started.watch.get(), &process::StartWatch::decided, started.watch.get(),
                             [output] { output->copyToStandardError(); });
        }
    } catch (const std::bad_alloc &) {
    }
    return started;
}

QString ExerciseProgram::failureText(const process::StartWatch &watch, bool throughWine, bool windows32Bit,
                                     const process::KeptOutput *wineOutput)
{
    const bool killed = watch.outcome() == process::StartWatch::Outcome::Killed;
    wine::Diagnosis diagnosis;
    if (throughWine && wineOutput)
        diagnosis = wine::diagnose(wineOutput->read());
    return failureText(watch.outcome(), killed ? watch.signalNumber() : watch.exitCode(), throughWine, diagnosis,
                       windows32Bit);
}

namespace {

// Every text of a failed start tells the learner first, in a pupil's words,
// that the set did not open and what to do: try again, or tell the teacher.
// The cause, for the technician, follows the words to tell the teacher and
// is kept short. Every text ends with a full stop of its own: the error box
// adds one only after a letter, a digit or a closing quote, never after a
// closing parenthesis.

// The user's Wine prefix, as the technician reads its name.
QString prefixName()
{
    return QFile::decodeName(wine::userPrefix());
}

// For what only an adult can mend.
QString tellAdult()
{
    return u"Скажыце настаўніку або тэхніку: "_s;
}

// For a failure that may not come again: the learner tries once more before
// telling an adult.
QString tryAgain()
{
    return u"Паспрабуйце адкрыць набор яшчэ раз. Калі зноў не атрымаецца, скажыце настаўніку або тэхніку: "_s;
}

// The errno's name (EACCES), or its number where it has none.
QString errorName(int error)
{
    const char *name = ::strerrorname_np(error);
    return name ? QString::fromLatin1(name) : QString::number(error);
}

// What the system's refusal to start the program usually means, with the
// error's name and the call that failed (where known) for the technician.
QString refusal(int error, const char *call)
{
    const bool atExec = !call || std::strcmp(call, "execve") == 0;
    QString cause = u"сістэма не запусціла файл «drill.exe»"_s;
    switch (error) {
    case EACCES:
    case EPERM:
        if (atExec)
            cause = u"няма права запускаць файл «drill.exe» або адкрываць яго папку"_s;
        break;
    case ENOEXEC:
        if (atExec)
            cause = u"файл «drill.exe» нельга прачытаць або гэта не праграма для гэтага камп’ютара"_s;
        break;
    case ENOMEM:
    case EAGAIN:
        cause = u"не хапіла памяці або дазволеных працэсаў"_s;
        break;
    default:
        break;
    }
    if (!call)
        return cause + u" (памылка %1)"_s.arg(errorName(error));
    return cause + u" (памылка %1 пры выкліку %2)"_s.arg(errorName(error), QString::fromLatin1(call));
}

// The user's login name.
QString userName()
{
    const passwd *user = ::getpwuid(::geteuid());
    return user && user->pw_name ? QFile::decodeName(user->pw_name) : QString::number(::geteuid());
}

// The folder the user's Wine prefix lies in (the home folder, unless
// WINEPREFIX says otherwise).
QString prefixFolder()
{
    const QString prefix = prefixName();
    const qsizetype slash = prefix.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : prefix.left(slash);
}

// The Wine prefix could not be made: its folder has no room (a full disk
// or quota), or may not be written (a read-only file system, a folder
// that is not the user's).
QString noRoomForWine(int error)
{
    const bool full = error == ENOSPC || error == EDQUOT;
    const QString what = full ? u"Набор не адкрыўся: у вашай хатняй папцы не хапае месца. "_s
                              : u"Набор не адкрыўся: у вашу хатнюю папку нельга нічога запісаць. "_s;
    const QString cause = full
        ? u"у папцы «%1» няма месца для папкі Wine «%2» (памылка %3); трэба вызваліць там месца або павялічыць "
          "квоту карыстальніка «%4», і набор адкрыецца."_s
        : u"у папку «%1» нельга запісваць, таму папку Wine «%2» нельга стварыць (памылка %3); трэба даць "
          "карыстальніку «%4» права запісу ў гэтую папку, і набор адкрыецца."_s;
    return what + tellAdult() + cause.arg(prefixFolder(), prefixName(), errorName(error), userName());
}

} // namespace

QString ExerciseProgram::startFailureText(wine::StartResult::Outcome outcome, int error, const char *failedCall)
{
    const QString notOpened = u"Набор не адкрыўся: "_s;
    const QString cannotRun = notOpened + u"праграма практыкаванняў «drill.exe» не можа працаваць на гэтым камп’ютары. "_s;
    switch (outcome) {
    case wine::StartResult::Started:
        break;
    case wine::StartResult::NotFound:
        return notOpened + u"на гэтым камп’ютары няма праграмы практыкаванняў «drill.exe». "_s + tellAdult()
            + u"праграму «drill.exe» трэба пакласці ў папку гэтай праграмы або ў адну з папак PATH."_s;
    case wine::StartResult::NeedsWine:
        return cannotRun + tellAdult() + u"праграма створана для Windows, а каб яе запусціць, патрэбны Wine (пакет wine)."_s;
    case wine::StartResult::NeedsWine32:
        return cannotRun + tellAdult()
            + u"праграма 32-бітная, а каб яе запусціць, патрэбна 32-бітная частка Wine (пакет wine32)."_s;
    case wine::StartResult::No32BitSupport:
        return cannotRun + tellAdult()
            + u"праграма 32-бітная, а ядро Linux на гэтым камп’ютары не запускае 32-бітных праграм; "
              "патрэбна 64-бітная версія «drill.exe» або ядро з падтрымкай 32-бітных праграм."_s;
    case wine::StartResult::Refused:
        return notOpened + u"камп’ютар не дазволіў запусціць праграму практыкаванняў «drill.exe». "_s + tellAdult()
            + refusal(error, failedCall) + u'.';
    case wine::StartResult::NoRoomForWine:
        return noRoomForWine(error);
    }
    return QString();
}

QString ExerciseProgram::failureText(process::StartWatch::Outcome outcome, int code, bool throughWine,
                                     const wine::Diagnosis &diagnosis, bool program32Bit)
{
    const bool killed = outcome == process::StartWatch::Outcome::Killed;
    const bool unknown = outcome == process::StartWatch::Outcome::EndedUnknown
        || outcome == process::StartWatch::Outcome::Failed;
    if (throughWine && diagnosis.cause == wine::Diagnosis::Crashed) {
        // Wine's own line speaks of a debugger, which may never start: the
        // exception's code alone is for the technician.
        return u"Набор не адкрыўся: праграма практыкаванняў «drill.exe» спынілася з памылкай адразу пасля запуску. "_s
            + tryAgain()
            + (diagnosis.name.isEmpty() ? u"код памылкі Windows невядомы."_s
                                        : u"код памылкі Windows %1."_s.arg(diagnosis.name));
    }
    if (throughWine && diagnosis.cause == wine::Diagnosis::NoDisplay) {
        return u"Набор не адкрыўся: праграма практыкаванняў «drill.exe» не змагла паказаць сваё акно. "_s + tryAgain()
            + u"Wine не змог загрузіць драйвер экрана для акна праграмы («nodrv_CreateWindow»)."_s;
    }
    if (!throughWine) {
        const QString end = unknown ? u"праграма скончылася з невядомым кодам."_s
                                    : (killed ? u"праграму спыніў сігнал %1."_s : u"праграма скончылася з кодам %1."_s)
                                          .arg(code);
        return u"Набор не адкрыўся: праграма практыкаванняў «drill.exe» закрылася адразу пасля запуску. "_s + tryAgain()
            + end;
    }
    const QString notStarted = u"Набор не адкрыўся: праграма практыкаванняў «drill.exe» не запусцілася. "_s;
    if (killed)
        return notStarted + tryAgain() + u"Wine спынены сігналам %1."_s.arg(code);
    const QString how = unknown ? u"код невядомы"_s : u"код %1"_s.arg(code);
    // Wine's code for a library (DLL) that could not be loaded.
    const bool code53 = outcome == process::StartWatch::Outcome::Exited && code == 53;
    // A 32-bit program whose Wine prefix lacks Wine's 32-bit files: Wine
    // cannot load its own kernel32.dll (code 53, said as such or not).
    const bool no32BitFiles = program32Bit
        && (diagnosis.cause == wine::Diagnosis::MissingSystemLibrary
            || (code53 && diagnosis.cause == wine::Diagnosis::Unknown));
    if (no32BitFiles)
        return notStarted + tellAdult()
            + u"Wine не змог загрузіць свае 32-бітныя бібліятэкі (%1); папка Wine «%2» створана да ўсталявання "
              "32-бітнай часткі Wine (wine32), яе трэба стварыць нанова."_s.arg(how, prefixName());
    switch (diagnosis.cause) {
    case wine::Diagnosis::MissingSystemLibrary:
        return notStarted + tellAdult()
            + u"Wine не змог загрузіць свае бібліятэкі (%1); папка Wine «%2» пашкоджана, яе трэба стварыць нанова."_s
                  .arg(how, prefixName());
    case wine::Diagnosis::MissingLibrary:
        return notStarted + tellAdult()
            + u"праграме не хапае бібліятэкі «%1» (%2); трэба скапіраваць праграму нанова разам з «%1» "
              "і іншымі яе файламі."_s.arg(diagnosis.name, how);
    case wine::Diagnosis::ForeignPrefix:
        return notStarted + tellAdult()
            + u"папка Wine «%1» належыць іншаму карыстальніку (%2); уладальнікам папкі трэба зрабіць "
              "карыстальніка «%3»."_s.arg(diagnosis.name, how, userName());
    case wine::Diagnosis::Crashed:
    case wine::Diagnosis::NoDisplay:
    case wine::Diagnosis::Unknown:
        break;
    }
    if (code53)
        return notStarted + tellAdult()
            + u"Wine не змог загрузіць патрэбную праграме бібліятэку DLL (код 53); трэба скапіраваць праграму "
              "нанова разам з усімі яе файламі."_s;
    if (!diagnosis.wineMessage.isEmpty())
        return notStarted + tellAdult() + u"Wine (%1) паведаміў: «%2»."_s.arg(how, diagnosis.wineMessage);
    return notStarted + tryAgain()
        + (unknown ? u"Wine скончыўся з невядомым кодам."_s : u"Wine скончыўся з кодам %1."_s.arg(code));
}

} // namespace handoff
