// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <handofftest/handofflog.h>
#include <set-launcher/launcherstart.h>

namespace handofftest {

// Records the starts of the exercise program and the ends of the launcher in
// a log, in place of doing them; one of the two can be carried out for real
// as well. A start that fails (EExerciseStart) is not counted.
class HandOffRecorder : public LauncherStart
{
public:
    enum class CarriedOut { Neither, Start, End };

    explicit HandOffRecorder(HandOffLog &log, CarriedOut carriedOut = CarriedOut::Neither,
                             handoff::ExerciseProgram program = handoff::ExerciseProgram());

    void startExercise() override;
    void endLauncher() override;

private:
    HandOffLog &m_log;
    CarriedOut m_carriedOut;
};

} // namespace handofftest
