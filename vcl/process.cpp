// SPDX-License-Identifier: GPL-3.0-or-later
#include "process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace vcl {

namespace {

// Prepares the process's signal, environment and descriptor limit, and records each change for
// childDefaults to hand out. If enough descriptors are free, prepareProcess also fills a reserve
// of open /dev/null descriptors; releaseDescriptorReserve closes them to make room, and
// restoreDescriptorReserve tops the reserve up again. The record and the reserve live in
// function-local statics, shared by these functions.
ChildDefaults &changed()
{
    static ChildDefaults instance;
    return instance;
}

struct Reserve
{
    bool wanted = false;
    std::vector<int> descriptors;
};

Reserve &reserve()
{
    static Reserve instance;
    return instance;
}

// How many more descriptors the process may open now.
long freeDescriptors()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return descriptorsNeeded;
    long free = 0;
    // F_GETFD fails on a number that is not open, which makes it free. The count stops at
    // descriptorsNeeded, so a high limit need not be walked to its end.
    for (long fd = 0; fd < long(limit.rlim_cur) && free < descriptorsNeeded; ++fd) {
        if (::fcntl(int(fd), F_GETFD) < 0)
            ++free;
    }
    return free;
}

} // namespace

bool prepareProcess(const char *programName)
{
    ::signal(SIGXFSZ, SIG_IGN);
    changed().restoreFileSizeSignal = true;
    if (!std::getenv("QT_XCB_NO_MITSHM")) {
        ::setenv("QT_XCB_NO_MITSHM", "1", 1);
        changed().dropNoSharedMemory = true;
    }

    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        changed().descriptorLimit = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (freeDescriptors() < descriptorsNeeded) {
        std::fprintf(stderr, "%s: дазволена занадта мала файлавых дэскрыптараў (ulimit -n); патрэбна яшчэ не менш за %d\n",
                     programName, descriptorsNeeded);
        return false;
    }
    // Set before the call below, which otherwise returns without opening anything.
    reserve().wanted = true;
    restoreDescriptorReserve();
    return true;
}

ChildDefaults childDefaults()
{
    return changed();
}

void releaseDescriptorReserve()
{
    for (int fd : reserve().descriptors)
        ::close(fd);
    reserve().descriptors.clear();
}

void restoreDescriptorReserve()
{
    if (!reserve().wanted)
        return;
    while (int(reserve().descriptors.size()) < descriptorReserve) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Out of descriptors: what was opened is kept, and a later call adds the rest.
        if (fd < 0)
            return;
        reserve().descriptors.push_back(fd);
    }
}

} // namespace vcl
