// SPDX-License-Identifier: GPL-3.0-or-later
#include "ownprocess.h"

#include "childdefaults.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <type_traits>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace process {

namespace {

// Records a change made for this process alone, which the programs it
// starts get back.
template<typename Value>
void recordForChildren(Value ChildDefaults::*field, std::type_identity_t<Value> value)
{
    ChildDefaults defaults = childDefaults();
    defaults.*field = value;
    setChildDefaults(defaults);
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
    for (long fd = 0; fd < long(limit.rlim_cur) && free < descriptorsNeeded; ++fd) {
        if (::fcntl(int(fd), F_GETFD) < 0)
            ++free;
    }
    return free;
}

} // namespace

bool prepareProcess()
{
    // A parent that ignored SIGCHLD would have the system collect every
    // program this one starts, and leave no way to tell how they ended.
    ::signal(SIGCHLD, SIG_DFL);
    ::signal(SIGXFSZ, SIG_IGN);
    // A standard error that is a pipe nobody reads any more fails a write
    // with EPIPE instead of ending the process.
    ::signal(SIGPIPE, SIG_IGN);
    // A standard stream closed by the parent is /dev/null: the first
    // descriptor opened later (the display's connection) would otherwise
    // take its number, and what is written to that stream would go there.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    }
    if (!std::getenv("QT_XCB_NO_MITSHM")) {
        ::setenv("QT_XCB_NO_MITSHM", "1", 1);
        recordForChildren(&ChildDefaults::dropNoSharedMemory, true);
    }

    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        recordForChildren(&ChildDefaults::descriptorLimit, limit.rlim_cur);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (freeDescriptors() < descriptorsNeeded)
        return false;
    reserve().wanted = true;
    restoreDescriptorReserve();
    return true;
}

int threadStackMiB()
{
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (pthread_getattr_default_np(&attributes) != 0)
        return 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return int((size + (std::size_t(1) << 20) - 1) >> 20);
}

int addressSpaceNeededMiB()
{
    return addressSpaceHeadroomMiB + threadsNeeded * threadStackMiB();
}

bool addressSpaceSuffices()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    // A reservation that is never touched: it costs no memory, only room.
    const std::size_t size = std::size_t(addressSpaceNeededMiB()) << 20;
    void *room = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    ::munmap(room, size);
    return true;
}

bool threadsCanStart()
{
    // Each waits for the gate, which opens once all have been started.
    static pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
    const auto passGate = [](void *) -> void * {
        pthread_mutex_lock(&gate);
        pthread_mutex_unlock(&gate);
        return nullptr;
    };
    // Default attributes, as Qt's threads have: stacks of the stack limit's
    // size, which must fit into the address space besides each other.
    pthread_mutex_lock(&gate);
    std::vector<pthread_t> started;
    for (int i = 0; i < threadsNeeded; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, passGate, nullptr) != 0)
            break;
        started.push_back(thread);
    }
    pthread_mutex_unlock(&gate);
    for (pthread_t thread : started)
        pthread_join(thread, nullptr);
    return int(started.size()) == threadsNeeded;
}

void avoidSessionBusAutolaunch()
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(::getuid());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/bus").c_str(), 1);
    recordForChildren(&ChildDefaults::dropSessionBusAddress, true);
}

void choosePlatform(const char *platform)
{
    if (const char *setting = std::getenv("QT_QPA_PLATFORM"); (setting && *setting) || !platform || !*platform)
        return;
    ::setenv("QT_QPA_PLATFORM", platform, 1);
    recordForChildren(&ChildDefaults::dropPlatform, true);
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
        if (fd < 0)
            return;
        reserve().descriptors.push_back(fd);
    }
}

} // namespace process
