// SPDX-License-Identifier: GPL-3.0-or-later
#include "handoff.h"

#include "exercisestart.h"

#include <rtl/codepage.h>
#include <rtl/textfile.h>

#include <QString>

namespace handoff {

void handOffSet(const QString &setName, ExerciseStart &start)
{
    rtl::TextFile F(QStringLiteral("1.txt"));
    F.Rewrite();
    F.WriteLn(rtl::toWindows1251(setName).mid(1, 1));
    // Closed before the start, so that the started program finds the whole line and no lock of
    // this process on it.
    F.Close();
    start.startExercise();
}

} // namespace handoff
