// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "about.h"

#include <optional>

namespace vcl {

// Answers the program's command line before anything needs a display. The
// programs take only --help (-h) and --version (-v): these print their answer
// on stdout and give exit code 0; any other argument, "--" included, prints
// one line on stderr and gives exit code 2. With no arguments it returns no
// exit code, and the program goes on to open its window.
std::optional<int> answerCommandLine(const AboutProgram &about, int argc, char *argv[]);

} // namespace vcl
