// SPDX-License-Identifier: GPL-3.0-or-later
#include "backgroundstart.h"

#include <vcl/application.h>

// Follows one start of the exercise program at a time. startExercise() takes over the StartWatch,
// gives it to the owner and stores it through setWatch(), and its decision clears it again and
// reports a start that did not take. The busy state is derived from the stored watch alone.
BackgroundExerciseStart::BackgroundExerciseStart(QObject *owner, handoff::ExerciseProgram program)
    : m_owner(owner)
    , m_program(std::move(program))
{
}

BackgroundExerciseStart::~BackgroundExerciseStart()
{
    // The watch belongs to m_owner and can outlive this object, while the connected lambda uses
    // this.
    QObject::disconnect(m_decided);
}

void BackgroundExerciseStart::startExercise()
{
    handoff::ExerciseProgram::Started started = m_program.startWatched();
    if (!started.watch)
        return;
    process::StartWatch *watch = started.watch.release();
    watch->setParent(m_owner);
    m_decided = QObject::connect(watch, &process::StartWatch::decided, watch,
                                 [this, watch, throughWine = started.throughWine, x86 = started.windows32Bit,
                                  output = started.wineOutput] {
        watch->deleteLater();
        // Busy ends before the failure is reported, so the error handling already finds busy()
        // false.
        setWatch(nullptr);
        if (watch->taken())
            return;
        const QString text = handoff::ExerciseProgram::failureText(*watch, throughWine, x86, output.get());
        if (auto *application = qobject_cast<vcl::TApplication *>(QCoreApplication::instance()))
            application->HandleException(std::make_exception_ptr(handoff::EExerciseStart(text)));
    });
    setWatch(watch);
}

void BackgroundExerciseStart::setWatch(process::StartWatch *watch)
{
    // busy() reads m_watch, so the old state has to be taken before the assignment.
    const bool wasBusy = busy();
    m_watch = watch;
    if (busy() != wasBusy && onBusyChanged)
        onBusyChanged(busy());
}
