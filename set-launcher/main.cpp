// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"
#include "setlaunch.xpm"

#include <startup-texts/startuptexts.h>
#include <vcl/application.h>
#include <vcl/icons.h>
#include <vcl/startup.h>

int main(int argc, char *argv[])
{
    const vcl::AboutProgram about{
        QStringLiteral("setlaunch"), packageVersion(),
        QStringLiteral("Карэкцыйныя наборы: перадае выбраны набор праграме практыкаванняў drill.exe."),
        belarusianStartupTexts()};
    // A value here is the exit code of a run that ends before the application object exists; an
    // empty optional lets the launcher go on.
    if (const auto exitCode = vcl::startUp(about, argc, argv))
        return *exitCode;
    vcl::TApplication Application(argc, argv);
    Application.Initialize();
    Application.setTitle(QStringLiteral("Карэкцыйныя наборы"));
    Application.setDesktopFileName(QStringLiteral("by.school.punctuation.setlaunch"));
    // Qt needs the application object before it can make pixmaps or widgets, so the icon and the
    // form come after it.
    Application.setWindowIcon(vcl::pixelArtIcon(QImage(setlaunch_xpm)));
    Application.CreateForm<TForm1>();
    return Application.Run();
}
