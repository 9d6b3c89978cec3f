// SPDX-License-Identifier: GPL-3.0-or-later
#include "spawn.h"

#include "childdefaults.h"

#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace process {

namespace {

// The environment for a started program: this process's, less what this
// process set for itself alone, with each of the defaults ("NAME=value") whose
// name this process's environment lacks.
std::vector<char *> childEnvironment(const ChildDefaults &defaults, QList<QByteArray> &variableDefaults,
                                     bool noBusOfItsOwn)
{
    static char noBus[] = "DBUS_SESSION_BUS_ADDRESS=disabled:";
    std::vector<char *> variables;
    for (char **variable = environ; *variable; ++variable) {
        if (defaults.dropNoSharedMemory && std::strncmp(*variable, "QT_XCB_NO_MITSHM=", 17) == 0)
            continue;
        if (defaults.dropSessionBusAddress && std::strncmp(*variable, "DBUS_SESSION_BUS_ADDRESS=", 25) == 0) {
            if (noBusOfItsOwn)
                variables.push_back(noBus);
            continue;
        }
        if (defaults.dropPlatform && std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) == 0)
            continue;
        variables.push_back(*variable);
    }
    for (QByteArray &variable : variableDefaults) {
        if (!std::getenv(variable.left(variable.indexOf('=')).constData()))
            variables.push_back(variable.data());
    }
    variables.push_back(nullptr);
    return variables;
}

// Puts the signal back to its default disposition. The C library refuses
// the two signals it keeps for its threads, which a parent may still have
// left ignored; the kernel is asked directly for those.
void signalToDefault(int signal)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    if (::sigaction(signal, &standard, nullptr) == 0 || errno != EINVAL)
        return;
#if defined(__x86_64__) || defined(__aarch64__) || defined(__i386__)
    struct
    {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long long mask;
    } kernelDefault{SIG_DFL, 0, nullptr, 0};
    ::syscall(SYS_rt_sigaction, signal, &kernelDefault, nullptr, sizeof kernelDefault.mask);
#endif
}

// Reports errno through the report pipe and ends the child.
[[noreturn]] void failInChild(int report)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

// What the child does between fork and exec: only calls that are safe after
// a fork of a process with threads, and no allocation. On failure it
// reports errno through the report pipe and ends.
[[noreturn]] void becomeProgram(char *const argv[], char *const envp[], const SpawnOptions &options,
                                const rlimit *descriptorLimit, int report)
{
    const auto fail = [report] { failInChild(report); };
    if (::setsid() < 0)
        fail();
    if (options.quiet) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0
            || ::dup2(null, STDERR_FILENO) < 0)
            fail();
        if (null > STDERR_FILENO)
            ::close(null);
    } else if (options.errorOutput >= 0 && ::dup2(options.errorOutput, STDERR_FILENO) < 0) {
        fail();
    }
    if (descriptorLimit && ::setrlimit(RLIMIT_NOFILE, descriptorLimit) != 0)
        fail();
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            signalToDefault(signal);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv, envp);
    failInChild(report);
}

} // namespace

int spawnDetached(QList<QByteArray> args, pid_t *started, SpawnOptions options)
{
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const ChildDefaults defaults = childDefaults();
    const std::vector<char *> environment = childEnvironment(defaults, options.variableDefaults, options.noBusOfItsOwn);
    // The soft descriptor limit this process started with, for the child
    // alone: this process keeps its raised one throughout.
    rlimit limit{};
    const bool lowerLimit = defaults.descriptorLimit != 0 && ::getrlimit(RLIMIT_NOFILE, &limit) == 0;
    if (lowerLimit)
        limit.rlim_cur = rlim_t(defaults.descriptorLimit);

    // The child tells a failed exec through this pipe, which the exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const auto closeReport = qScopeGuard([&report] {
        ::close(report[0]);
        if (report[1] >= 0)
            ::close(report[1]);
    });
    // No handler of this process may run in the child before its signals
    // are back at their defaults.
    sigset_t all, previous;
    std::memset(&all, 0xff, sizeof all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeProgram(argv.data(), environment.data(), options, lowerLimit ? &limit : nullptr, report[1]);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        return forkError;
    ::close(report[1]);
    report[1] = -1;

    int error = 0;
    ssize_t length = 0;
    do
        length = ::read(report[0], &error, sizeof error);
    while (length < 0 && errno == EINTR);
    if (length == ssize_t(sizeof error)) {
        // The child has ended without becoming the program: collect it here.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return error;
    }
    *started = pid;
    return 0;
}

} // namespace process
