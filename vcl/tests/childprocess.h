// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// Runs fn in a child process and returns its result (0 … 255), -1 when the
// child did not end normally. The child touches no Qt GUI state.
inline int inChild(const std::function<int()> &fn)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int result = 255;
        try {
            result = fn();
        } catch (...) {
        }
        ::_exit(result);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
