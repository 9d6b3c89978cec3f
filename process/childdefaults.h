// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace process {

// What a program started from this one gets back of what this process
// changed for itself alone at its start (the desktop program's start-up):
// the soft descriptor limit it started with, and an environment without the
// shared-memory switch, the session bus address and the platform, where
// those were set for this process. Signals need no record: a started
// program gets every one at its default, none blocked (spawnDetached).
struct ChildDefaults
{
    bool dropNoSharedMemory = false;
    bool dropSessionBusAddress = false;
    bool dropPlatform = false;
    unsigned long long descriptorLimit = 0; // 0: leave as it is
};

// What started programs get back; nothing to give back until the start-up
// records it.
ChildDefaults childDefaults();

// Records what the start-up changed, before any program is started.
void setChildDefaults(const ChildDefaults &defaults);

} // namespace process
