// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

namespace process {

// How a program is started: with the variables it gets unless the
// environment sets them, whether its standard input and outputs go to
// /dev/null rather than this process's, and where its standard error goes
// otherwise (a descriptor of this process; -1: where this process's goes).
struct SpawnOptions
{
    QList<QByteArray> variableDefaults;
    bool quiet = false;
    int errorOutput = -1;
    // Wine's processes, which outlive this one: where the session has no
    // bus, they get an address that starts none either (rather than none,
    // with which the D-Bus library starts a bus of its own that outlives
    // them all).
    bool noBusOfItsOwn = false;
};

// Starts args[0] (a path) with the arguments in a session of its own, so
// that it outlives this program and its terminal, as QProcess starts one:
// every signal at its default and none blocked, and none of this process's
// descriptors but the standard three (all others are marked close-on-exec
// in the child, whoever opened them). It inherits the working folder,
// the environment and the limits this process was started with
// (childDefaults), set in the child alone: this process's own limits never
// change around a start. Returns 0 with the child's pid in started once the
// child has become the program (its exec done), or the errno of a refused
// start (a failed exec included, its child collected), with the call that
// failed in failedCall ("fork", "setsid", "dup2", "setrlimit", "sigaction",
// "execve"…, a text that lives as long as the program), where given.
// Nothing that can fail follows a start. The child is this process's to collect
// (StartWatch, collectWhenEnded).
int spawnDetached(QList<QByteArray> args, pid_t *started, SpawnOptions options = {},
                  const char **failedCall = nullptr);

} // namespace process
