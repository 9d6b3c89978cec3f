#include "application.h"
#include "display.h"
#include "form1.h"
#include "icons.h"
#include "setlaunch.xpm"

int main(int argc, char *argv[])
{
    if (!vcl::requireDisplay("setlaunch"))
        return 1;
    vcl::TApplication Application(argc, argv);
    Application.Initialize();
    Application.setTitle(QStringLiteral("Карэкцыйныя наборы"));
    Application.setDesktopFileName(QStringLiteral("by.school.punctuation.setlaunch"));
    Application.setWindowIcon(vcl::pixelArtIcon(QImage(setlaunch_xpm)));
    Application.CreateForm<TForm1>();
    return Application.Run();
}
