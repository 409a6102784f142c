// Tarvolo: reads the barcodes of a CS1504 pocket scanner into the local
// database and exports the chosen positions as an order.

#include "core/scanner/Cs1504Driver.h"
#include "core/app/AppContext.h"
#include "core/app/Dialogs.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/WidgetDialogs.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ProgramIcons.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvolo"));
    QApplication::setApplicationVersion(QStringLiteral(TARVOLO_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(ProgramIcons::program(64)));

    const QString folder = QApplication::applicationDirPath();
    InstallGermanTexts(folder);
    // a portable folder keeps its data; a package under /opt the user's data folder
    const QString home = ProgramHome(folder);
    WidgetDialogs dialogs;
    Cs1504Driver scanner(home);
    AppContext context(folder, dialogs, scanner, home);
    InstallWindowServices(context);

    MainWindow window(context);
    if (window.startUp() == MainWindow::StartResult::Stopped)
        return 1;
    return app.exec();
}
