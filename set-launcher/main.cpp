#include "application.h"
#include "display.h"
#include "form1.h"

int main(int argc, char *argv[])
{
    if (!vcl::requireDisplay("setlaunch"))
        return 1;
    vcl::TApplication Application(argc, argv);
    Application.Initialize();
    Application.setTitle(QStringLiteral("Карэкцыйныя наборы"));
    Application.setWindowIcon(QIcon(QStringLiteral(":/setlaunch/setlaunch.xpm")));
    Application.CreateForm<TForm1>();
    return Application.Run();
}
