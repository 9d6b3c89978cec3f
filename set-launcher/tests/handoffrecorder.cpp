// SPDX-License-Identifier: GPL-3.0-or-later
#include "handoffrecorder.h"

namespace handofftest {

HandOffRecorder::HandOffRecorder(HandOffLog &log, CarriedOut carriedOut, handoff::ExerciseProgram program)
    : LauncherStart(std::move(program))
    , m_log(log)
    , m_carriedOut(carriedOut)
{
}

void HandOffRecorder::startExercise()
{
    recordStart(m_log);
    if (m_carriedOut == CarriedOut::Start)
        LauncherStart::startExercise();
    // A real start that throws leaves before this line, so with Start a failed pick keeps the
    // count at 0.
    ++m_log.starts;
}

void HandOffRecorder::endLauncher()
{
    // Counted before the choice, so the log shows the end whether or not it is carried out.
    ++m_log.ends;
    if (m_carriedOut == CarriedOut::End)
        LauncherStart::endLauncher();
}

} // namespace handofftest
