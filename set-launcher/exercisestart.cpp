// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercisestart.h"

#include <vcl/application.h>

#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

#include <cstring>
#include <new>

using namespace Qt::StringLiterals;

ExerciseStart::ExerciseStart(std::chrono::milliseconds watchTime, QByteArray wineFolder)
    : m_watchTime(watchTime)
    , m_wineFolder(std::move(wineFolder))
{
}

ExerciseStart::Started ExerciseStart::start() const
{
    // Each outcome other than Started throws here, before startExercise() has hidden a window, so
    // the caller finds its windows unchanged.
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
    // The error number goes through strerror(), whose text is in the locale's encoding, hence
    // fromLocal8Bit().
    case vcl::StartResult::Refused:
        throw EExerciseStart(u"Не ўдалося запусціць праграму «drill.exe» (%1)"_s
                                 .arg(QString::fromLocal8Bit(std::strerror(result.error))));
    }
    // The program runs: from here on nothing may turn into a failed start.
    Started started;
    started.throughWine = result.throughWine;
    // A failed allocation leaves the watch null instead of escaping, since the program is already
    // running; both startExercise() versions read a null watch as a start that has taken.
    try {
        started.watch = std::make_unique<vcl::StartWatch>(result.pid, m_watchTime);
    } catch (const std::bad_alloc &) {
    }
    return started;
}

void ExerciseStart::startExercise()
{
    const Started started = start();
    if (!started.watch)
        return;
    auto *application = qobject_cast<vcl::TApplication *>(QCoreApplication::instance());

    // The learner sees the window go at once, as if the launcher had ended.
    QList<QPointer<QWidget>> hidden;
    // Only windows visible now are recorded, so one that was already hidden is not shown by the
    // failure path. QPointer turns null if a window is deleted while the event loop below runs.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() != Qt::Popup) {
            hidden.append(window);
            window->hide();
        }
    }
    // The loop ends only through decided(); a signal sent before the connection would be missed
    // and exec() would not return, so an outcome already known skips the wait.
    if (!started.watch->isDecided()) {
        if (application)
            application->holdHandlers(true);
        // Runs when this block is left, also by an exception, so the handlers are released before
        // the windows come back and the error is thrown.
        const auto release = qScopeGuard([application] {
            if (application)
                application->holdHandlers(false);
        });
        QEventLoop watching;
        QObject::connect(started.watch.get(), &vcl::StartWatch::decided, &watching, &QEventLoop::quit);
        watching.exec();
    }
    if (started.watch->taken())
        return;

    // Back for another pick, with the failure told in the error box.
    for (const QPointer<QWidget> &window : std::as_const(hidden)) {
        if (window)
            window->show();
    }
    // The first window recorded gets the focus; the empty test must come first, as constFirst()
    // needs an element.
    if (!hidden.isEmpty() && hidden.constFirst()) {
        hidden.constFirst()->raise();
        hidden.constFirst()->activateWindow();
    }
    throw EExerciseStart(
        failureText(started.watch->outcome(), started.watch->exitCode(), started.throughWine));
}

QString ExerciseStart::failureText(vcl::StartWatch::Outcome outcome, int code, bool throughWine)
{
    // The code is a signal number for a killed program and an exit code otherwise: Killed with 9
    // gives "сігнал 9", an exit with 1 gives "код 1". So 53 gets the DLL hint only when the
    // program was not killed.
    const bool killed = outcome == vcl::StartWatch::Outcome::Killed;
    const QString how = (killed ? u"сігнал %1"_s : u"код %1"_s).arg(code);
    if (!throughWine)
        return u"Праграма «drill.exe» спынілася адразу пасля запуску (%1)"_s.arg(how);
    QString text = u"Wine не змог запусціць праграму «drill.exe» (%1)"_s.arg(how);
    // Wine's code for a library (DLL) that could not be loaded.
    if (!killed && code == 53)
        text += u": не ўдалося загрузіць патрэбную ёй бібліятэку DLL. Калі папка Wine (звычайна ~/.wine) "
                "была створана да ўсталявання 32-бітнай часткі Wine (wine32), перайменуйце яе, напрыклад у "
                "~/.wine-old, і Wine створыць яе нанава пры наступным запуску. Інакш скапіюйце праграму "
                "нанова разам з усімі яе файламі"_s;
    return text;
}

void ExerciseStart::endLauncher()
{
    // The launcher runs in the layer's application object.
    auto *application = qobject_cast<vcl::TApplication *>(QCoreApplication::instance());
    Q_ASSERT(application);
    application->Terminate(0);
}

BackgroundExerciseStart::BackgroundExerciseStart(QObject *owner, std::chrono::milliseconds watchTime,
                                                 QByteArray wineFolder)
    : ExerciseStart(watchTime, std::move(wineFolder))
    , m_owner(owner)
{
}

void BackgroundExerciseStart::startExercise()
{
    Started started = start();
    if (!started.watch)
        return;
    // Ownership passes from the unique_ptr to the owner; otherwise the watch would be destroyed
    // when this method returns.
    vcl::StartWatch *watch = started.watch.release();
    watch->setParent(m_owner);
    // With the watch as context, the connection ends with it. throughWine is copied because the
    // local Started is gone by the time the signal comes.
    QObject::connect(watch, &vcl::StartWatch::decided, watch, [watch, throughWine = started.throughWine] {
        // Deletion waits for the event loop, so the watch can still be read below and is not
        // destroyed inside its own signal.
        watch->deleteLater();
        if (watch->taken())
            return;
        const QString text = failureText(watch->outcome(), watch->exitCode(), throughWine);
        // The error is handed over as an exception pointer, not thrown, because Qt does not
        // support exceptions leaving a slot.
        if (auto *application = qobject_cast<vcl::TApplication *>(QCoreApplication::instance()))
            application->HandleException(std::make_exception_ptr(EExerciseStart(text)));
    });
}
