// export_100k_xlsx_s: the workbook step of an export run over a 100,000-row
// selection, from "Export durchführen" to the closing message, into a new
// workbook made from the template each time (median of five runs).

#include "ExportBench.h"
#include "TestInstall.h"
#include "TestPaths.h"

#include <QApplication>
#include <QFile>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestInstall install;
    QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.xltx")),
                install.path(QStringLiteral("DATA/Vorlage.xltx")));
    install.addSettingsRow({{QStringLiteral("XLS_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
                            {QStringLiteral("XLS_Datei"), QStringLiteral("Bench.xlsx")},
                            {QStringLiteral("XLS_Modus"), QStringLiteral("1")},
                            {QStringLiteral("XLS_Print"), QStringLiteral("1")},
                            {QStringLiteral("XLS_Start"), QStringLiteral("1")}});
    Bench::addSelectionPositions(install, 100000);
    ExportRequest request;
    request.XLS = true;
    Bench::reportFileExport(install, request, install.path(QStringLiteral("EXPORT/Bench.xlsx")),
                            QStringLiteral("Excel-Datei"), QStringLiteral("export_100k_xlsx_s"));
    return 0;
}
