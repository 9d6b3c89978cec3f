// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "texts.h"

#include <QObject>

#include <functional>
#include <memory>

namespace support {

// Runs a test without windows: a plain QCoreApplication, and the process
// left as it started; creates the test object and runs its test functions.
//
// A Qt warning fails the test function it comes in, unless the function
// declared it with QTest::ignoreMessage; one before or after the test
// functions (as the application object starts or ends) fails the run. Only
// what Qt's offscreen platform says it cannot do (raise a window, grab the
// keyboard, pass size hints) is let through.
int runGuilessTests(int argc, char *argv[], const std::function<std::unique_ptr<QObject>()> &createTest);

// The steps runGuilessTests and the window tests' runTests share: warnings
// outside the test functions noted from now on (watchWarnings), the test
// object run with every unexpected warning failing its function
// (runTestObject), and the run's result, failed for a warning outside
// (finish).
void watchWarnings();
int runTestObject(QObject *test, int argc, char *argv[]);
int finish(const char *program, int result);

// Whether this test is built with AddressSanitizer and
// UndefinedBehaviorSanitizer (the sanitize kind). Their checks open
// descriptors of their own (UndefinedBehaviorSanitizer reads an object's type
// through a pipe): a test that leaves the process no descriptor cannot run
// under them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

// For a test function that ends the application or leaves other state of the
// whole process behind: runs the current test function (with its current data
// row) alone in a fresh copy of this test executable, so that the functions
// after it find the process as every function does. In that copy it returns
// true and the function goes on; here it waits for the copy, fails the
// function with the copy's output when the copy failed, and returns false.
bool inOwnProcess();

} // namespace support

// Goes on in the current test function only in its own process (see
// support::inOwnProcess); returns from it everywhere else.
#define SUPPORT_IN_OWN_PROCESS()          \
    do {                                  \
        if (!support::inOwnProcess())     \
            return;                       \
    } while (false)

// The main() of an in-process test without windows of the class TestClass.
#define SUPPORT_GUILESS_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        return support::runGuilessTests(argc, argv, [] { return std::make_unique<TestClass>(); }); \
    }
