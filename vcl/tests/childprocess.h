// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Child processes of a test: each started one is checked to have started,
// waited for with a bound and collected once; a pid once collected is never
// waited for or signalled again (it may belong to another process by then).

// In a child of inChild: where it tells the test what it found.
inline int childReport = -1;

// In a child: tells the test what the code it ends with means, and returns
// that code (return childSays(2, "...")); CHILD_COMPARE shows it when the
// code is not the one expected.
inline int childSays(int code, const char *what)
{
    if (childReport >= 0) {
        const size_t size = std::strlen(what);
        (void)!::write(childReport, what, size < 512 ? size : 512);
    }
    return code;
}

// Starts fn in a child process, which ends with fn's result (255 when fn
// throws). The child touches no Qt GUI state; what it says (childSays) goes
// to report, when given. Returns the child's pid, or -1 with errno set when
// no child could be started.
inline pid_t startChild(const std::function<int()> &fn, int report = -1)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        childReport = report;
        int result = 255;
        try {
            result = fn();
        } catch (...) {
            result = childSays(255, "the child's function threw");
        }
        ::_exit(result);
    }
    return pid;
}

// How a child ended: its wait status, or what went wrong.
struct ChildEnd
{
    std::optional<int> status; // none: it did not end on its own in time
    QByteArray failure; // what went wrong, for the test's message
};

// Waits up to limit for the child pid (started by this process and not
// collected yet) to end, and collects it. One that does not end in time is
// killed and collected all the same, so that no pid of this test is left to
// be reused by another process.
inline ChildEnd collectChild(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid)
            return {status, {}};
        if (result < 0 && errno != EINTR)
            return {std::nullopt, QByteArray("waiting for child ") + QByteArray::number(pid)
                                      + " failed: " + std::strerror(errno)};
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {std::nullopt, QByteArray("child ") + QByteArray::number(pid) + " did not end within "
                              + QByteArray::number(qint64(limit.count())) + " ms and was killed"};
}

// The result of a function run in a child process.
struct ChildResult
{
    std::optional<int> code; // 0 … 255, -1 when the child was killed; none when it did not run to its end
    QByteArray failure; // why it did not, for the test's message
    QByteArray said; // what the child said of its code (childSays)
};

// Runs fn in a child process (startChild) and waits for it (collectChild).
// Check that it ran before reading its code:
//     const ChildResult child = inChild(...);
//     QVERIFY2(child.code, child.failure.constData());
inline ChildResult inChild(const std::function<int()> &fn, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0)
        return {std::nullopt, QByteArray("no pipe for the child's report: ") + std::strerror(errno), {}};
    const pid_t pid = startChild(fn, report[1]);
    const int startError = errno;
    ::close(report[1]);
    QByteArray said;
    const auto readReport = [&] {
        char bytes[512];
        ssize_t got = 0;
        while ((got = ::read(report[0], bytes, sizeof bytes)) > 0)
            said.append(bytes, got);
        ::close(report[0]);
    };
    if (pid < 0) {
        readReport();
        return {std::nullopt, QByteArray("the child process could not be started: ") + std::strerror(startError), {}};
    }
    const ChildEnd end = collectChild(pid, limit);
    readReport();
    if (!end.status)
        return {std::nullopt, end.failure, said};
    return {WIFEXITED(*end.status) ? WEXITSTATUS(*end.status) : -1, {}, said};
}

// Compares the code of a child's run (inChild) with expected; fails the test
// function with the reason when the child did not run to its end, and with
// what the child said of its code when it is another.
#define CHILD_COMPARE(child, expected)                                                                      \
    do {                                                                                                    \
        const ChildResult &childResult = (child);                                                           \
        QVERIFY2(childResult.code, childResult.failure.constData());                                        \
        const int childExpected = (expected);                                                               \
        QVERIFY2(*childResult.code == childExpected,                                                        \
                 (QByteArray("the child ended with ") + QByteArray::number(*childResult.code) + ", not "  \
                  + QByteArray::number(childExpected)                                                       \
                  + (childResult.said.isEmpty() ? QByteArray() : ": " + childResult.said))                  \
                     .constData());                                                                         \
    } while (false)

// Collects the child pid (collectChild); fails the test function with the
// reason when it does not end within 30 s.
#define COLLECT_CHILD(pid)                                       \
    do {                                                         \
        const ChildEnd childEnd = collectChild(pid);             \
        QVERIFY2(childEnd.status, childEnd.failure.constData()); \
    } while (false)
