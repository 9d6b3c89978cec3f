// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"
#include "setlaunch.xpm"

#include <vcl/application.h>
#include <vcl/commandline.h>
#include <vcl/display.h>
#include <vcl/icons.h>
#include <vcl/process.h>

int main(int argc, char *argv[])
{
    if (const auto exitCode = vcl::answerCommandLine(
            argc, argv, "setlaunch",
            QStringLiteral("Карэкцыйныя наборы: перадае выбраны набор праграме практыкаванняў drill.exe.")))
        return *exitCode;
    if (!vcl::prepareProcess("setlaunch") || !vcl::requireDisplay("setlaunch"))
        return 1;
    vcl::TApplication Application(argc, argv);
    Application.Initialize();
    Application.setTitle(QStringLiteral("Карэкцыйныя наборы"));
    Application.setDesktopFileName(QStringLiteral("by.school.punctuation.setlaunch"));
    Application.setWindowIcon(vcl::pixelArtIcon(QImage(setlaunch_xpm)));
    Application.CreateForm<TForm1>();
    return Application.Run();
}
