// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"
#include "punctest.xpm"
#include "version.h"

#include <vcl/application.h>
#include <vcl/commandline.h>
#include <vcl/display.h>
#include <vcl/icons.h>
#include <vcl/process.h>

int main(int argc, char *argv[])
{
    if (const auto exitCode = vcl::answerCommandLine(
            argc, argv, "punctest",
            QStringLiteral("Тэст па пунктуацыі: дзесяць сказаў, у якіх трэба праверыць знакі прыпынку.")))
        return *exitCode;
    // A result hands its set to the exercise program, as the launcher does.
    if (!vcl::prepareProcess("punctest") || !vcl::requireDisplay("punctest"))
        return 1;
    vcl::TApplication Application(argc, argv);
    Application.Initialize();
    Application.setTitle(QStringLiteral("Тэст па пунктуацыі"));
    Application.setApplicationVersion(QStringLiteral(PUNCTEST_VERSION));
    Application.setApplicationDisplayName(QStringLiteral(PUNCTEST_DESCRIPTION));
    Application.setDesktopFileName(QStringLiteral("by.school.punctuation.punctest"));
    Application.setWindowIcon(vcl::pixelArtIcon(QImage(punctest_xpm)));
    Application.CreateForm<TForm1>();
    return Application.Run();
}
