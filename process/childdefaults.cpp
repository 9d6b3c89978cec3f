// SPDX-License-Identifier: GPL-3.0-or-later
#include "childdefaults.h"

namespace process {

namespace {

ChildDefaults &recorded()
{
    // Built on first use, so a start-up that records early never meets an object not yet
    // constructed.
    static ChildDefaults instance;
    return instance;
}

} // namespace

ChildDefaults childDefaults()
{
    return recorded();
}

void setChildDefaults(const ChildDefaults &defaults)
{
    recorded() = defaults;
}

} // namespace process
