// SPDX-License-Identifier: GPL-3.0-or-later
#include "testmain.h"

#include "application.h"
#include "controls.h"

#include <process/ownprocess.h>

#include <cstdio>

namespace support {

int runTests(int argc, char *argv[], const std::function<std::unique_ptr<QObject>()> &createTest)
{
    watchWarnings();
    // A failure here returns 1 before any application or test object exists.
    if (!process::prepareProcess()) {
        std::fprintf(stderr, "%s: too few file descriptors (ulimit -n)\n", argv[0]);
        return 1;
    }
    int result = 0;
    {
        Application app(argc, argv);
        app.Initialize();
        {
            const std::unique_ptr<QObject> test = createTest();
            result = runTestObject(test.get(), argc, argv);
        }
        // Widgets go before the application object.
        releaseStandIns();
    }
    return finish(argv[0], result);
}

} // namespace support
