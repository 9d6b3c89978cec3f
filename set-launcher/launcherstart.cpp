// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcherstart.h"

#include <vcl/application.h>

#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QWidget>

LauncherStart::LauncherStart(handoff::ExerciseProgram program)
    : m_program(std::move(program))
{
}

void LauncherStart::startExercise()
{
    const handoff::ExerciseProgram::Started started = m_program.startWatched();
    if (!started.watch)
        return;

    // The learner sees the window go at once, as if the launcher had ended.
    QList<QPointer<QWidget>> hidden;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() != Qt::Popup) {
            hidden.append(window);
            window->hide();
        }
    }
    if (!started.watch->isDecided()) {
        const vcl::HandlerHold hold(qobject_cast<vcl::TApplication *>(QCoreApplication::instance()));
        QEventLoop watching;
        QObject::connect(started.watch.get(), &process::StartWatch::decided, &watching, &QEventLoop::quit);
        watching.exec();
    }
    // Undecided after the loop: the application was asked to quit (a
    // session ending) while the program runs, which is no failed start.
    if (!started.watch->isDecided() || started.watch->taken())
        return;

    // Back for another pick, with the failure told in the error box.
    for (const QPointer<QWidget> &window : std::as_const(hidden)) {
        if (window)
            window->show();
    }
    if (!hidden.isEmpty() && hidden.constFirst()) {
        hidden.constFirst()->raise();
        hidden.constFirst()->activateWindow();
    }
    throw handoff::EExerciseStart(handoff::ExerciseProgram::failureText(*started.watch, started.throughWine, started.windows32Bit,
                                                       started.wineOutput.get()));
}

void LauncherStart::endLauncher()
{
    // The launcher runs in the layer's application object.
    auto *application = qobject_cast<vcl::TApplication *>(QCoreApplication::instance());
    Q_ASSERT(application);
    application->Terminate(0);
}
