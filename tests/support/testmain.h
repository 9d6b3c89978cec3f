// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <testcore/testmain.h>

#include <QObject>

#include <functional>
#include <memory>

namespace support {

// Starts as the launcher does (the process prepared, then the application
// object, here support::Application, initialised), creates the test object
// and runs its test functions, with warnings treated as runGuilessTests
// treats them.
int runTests(int argc, char *argv[], const std::function<std::unique_ptr<QObject>()> &createTest);

} // namespace support

// The main() of an in-process test of the class TestClass.
#define SUPPORT_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char *argv[])                                                        \
    {                                                                                       \
        return support::runTests(argc, argv, [] { return std::make_unique<TestClass>(); }); \
    }

