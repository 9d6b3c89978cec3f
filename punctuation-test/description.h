// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's description, as its desktop entry and About texts name it.
#define PUNCTEST_DESCRIPTION "Тэст па пунктуацыі"
