// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vcl/about.h>

#include <QString>

// What both programs say of themselves at start-up, in Belarusian: the
// lines of the layer's start-up steps, and the package's version.
vcl::StartupTexts belarusianStartupTexts();
QString packageVersion();
