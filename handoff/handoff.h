// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;

namespace handoff {

class ExerciseStart;

// Hands a correction set to the exercise program: writes the second character
// of setName (Windows-1251, where "№" is one character, so "№4" gives "4")
// and CR LF to "1.txt" in the working folder, created or replaced, then starts
// the program through start. A file error leaves as rtl::EInOutError with
// nothing started; a start that fails leaves as EExerciseStart with the file
// written. Callers run it as an event handler (vcl::callEventHandler), so
// that the application object reports either.
void handOffSet(const QString &setName, ExerciseStart &start);

} // namespace handoff
