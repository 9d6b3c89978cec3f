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

// The steps of a start that can fail, by the call that failed, as the
// child reports them.
enum class Step : int { Pipe, Fork, Setsid, Open, Dup2, Setrlimit, Sigaction, Sigprocmask, Execve };

const char *callName(Step step)
{
    switch (step) {
    case Step::Pipe:
        return "pipe2";
    case Step::Fork:
        return "fork";
    case Step::Setsid:
        return "setsid";
    case Step::Open:
        return "open";
    case Step::Dup2:
        return "dup2";
    case Step::Setrlimit:
        return "setrlimit";
    case Step::Sigaction:
        return "sigaction";
    case Step::Sigprocmask:
        return "sigprocmask";
    case Step::Execve:
        return "execve";
    }
    return "execve";
}

// What the child sends through the report pipe when it cannot become the
// program.
struct ChildReport
{
    Step step;
    int error;
};

// Puts the signal back to its default disposition. The C library refuses
// the two signals it keeps for its threads, which a parent may still have
// left ignored; the kernel is asked directly for those.
bool signalToDefault(int signal)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    if (::sigaction(signal, &standard, nullptr) == 0)
        return true;
    if (errno != EINVAL)
        return false;
#if defined(__x86_64__) || defined(__aarch64__) || defined(__i386__)
    struct
    {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long long mask;
    } kernelDefault{SIG_DFL, 0, nullptr, 0};
    return ::syscall(SYS_rt_sigaction, signal, &kernelDefault, nullptr, sizeof kernelDefault.mask) == 0;
#else
    return true;
#endif
}

// Marks every descriptor from 3 on close-on-exec, whatever opened it (a
// library that forgot O_CLOEXEC): the program gets the standard three
// alone. Where the kernel cannot mark them at once, each open one is
// marked.
void markCloseOnExecFromThree()
{
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    rlimit limit{};
    const rlim_t end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? limit.rlim_cur
        : rlim_t(1) << 20;
    for (rlim_t fd = 3; fd < end; ++fd) {
        const int flags = ::fcntl(int(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}

// Reports the failed step with errno through the report pipe and ends the
// child.
[[noreturn]] void failInChild(int report, Step step)
{
    const ChildReport failure{step, errno};
    [[maybe_unused]] const ssize_t written = ::write(report, &failure, sizeof failure);
    ::_exit(127);
}

// What the child does between fork and exec: only calls that are safe after
// a fork of a process with threads, and no allocation. On failure it
// reports the step and errno through the report pipe and ends.
[[noreturn]] void becomeProgram(char *const argv[], char *const envp[], const SpawnOptions &options,
                                const rlimit *descriptorLimit, int report)
{
    if (::setsid() < 0)
        failInChild(report, Step::Setsid);
    if (options.quiet) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0)
            failInChild(report, Step::Open);
        if (::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0)
            failInChild(report, Step::Dup2);
        if (null > STDERR_FILENO)
            ::close(null);
    } else if (options.errorOutput >= 0 && ::dup2(options.errorOutput, STDERR_FILENO) < 0) {
        failInChild(report, Step::Dup2);
    }
    markCloseOnExecFromThree();
    if (descriptorLimit && ::setrlimit(RLIMIT_NOFILE, descriptorLimit) != 0)
        failInChild(report, Step::Setrlimit);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP && !signalToDefault(signal))
            failInChild(report, Step::Sigaction);
    }
    sigset_t none;
    sigemptyset(&none);
    if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0)
        failInChild(report, Step::Sigprocmask);
    ::execve(argv[0], argv, envp);
    failInChild(report, Step::Execve);
}

} // namespace

int spawnDetached(QList<QByteArray> args, pid_t *started, SpawnOptions options, const char **failedCall)
{
    const auto failed = [failedCall](Step step, int error) {
        if (failedCall)
            *failedCall = callName(step);
        return error;
    };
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
        return failed(Step::Pipe, errno);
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
        return failed(Step::Fork, forkError);
    ::close(report[1]);
    report[1] = -1;

    // The read ends with the exec, which closes the child's end, or with
    // the child's report.
    ChildReport failure{};
    ssize_t length = 0;
    do
        length = ::read(report[0], &failure, sizeof failure);
    while (length < 0 && errno == EINTR);
    if (length == ssize_t(sizeof failure)) {
        // The child has ended without becoming the program: collect it here.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return failed(failure.step, failure.error);
    }
    *started = pid;
    return 0;
}

} // namespace process
