// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"
#include "punctest.xpm"
#include "description.h"

#include <startup-texts/startuptexts.h>
#include <vcl/application.h>
#include <vcl/icons.h>
#include <vcl/startup.h>

// Sets up and runs the test application. The about data goes through vcl::startUp() first, which
// may end the program before the application object exists; otherwise the application is
// initialized and named, TForm1 is created and the event loop's result is returned.
int main(int argc, char *argv[])
{
    const vcl::AboutProgram about{
        QStringLiteral("punctest"), packageVersion(),
        QStringLiteral("Тэст па пунктуацыі: дзесяць сказаў, у якіх трэба праверыць знакі прыпынку."),
        belarusianStartupTexts()};
    // The test is for a code being present, not for its value, so 0 also ends the program here.
    if (const auto exitCode = vcl::startUp(about, argc, argv))
        return *exitCode;
    vcl::TApplication Application(argc, argv);
    Application.Initialize();
    Application.setTitle(QStringLiteral("Тэст па пунктуацыі"));
    Application.setApplicationVersion(about.version);
    Application.setApplicationDisplayName(QStringLiteral(PUNCTEST_DESCRIPTION));
    Application.setDesktopFileName(QStringLiteral("by.school.punctuation.punctest"));
    Application.setWindowIcon(vcl::pixelArtIcon(QImage(punctest_xpm)));
    Application.CreateForm<TForm1>();
    return Application.Run();
}
