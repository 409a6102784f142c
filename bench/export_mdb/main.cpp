// export_100k_mdb_s: the Access step of an export run over a 100,000-row
// selection, from "Export durchführen" to the closing message, into a new
// file copied from the template each time (median of five runs).

#include "ExportBench.h"
#include "TestInstall.h"
#include "TestPaths.h"

#include <QApplication>
#include <QFile>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestInstall install;
    QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.mdb")),
                install.path(QStringLiteral("DATA/Vorlage.mdb")));
    install.addSettingsRow({{QStringLiteral("MDB_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
                            {QStringLiteral("MDB_Datei"), QStringLiteral("Bench.mdb")},
                            {QStringLiteral("MDB_Modus"), QStringLiteral("0")}});
    Bench::addSelectionPositions(install, 100000);
    ExportRequest request;
    request.MDB = true;
    Bench::reportFileExport(install, request, install.path(QStringLiteral("EXPORT/Bench.mdb")),
                            QStringLiteral("Accessdatei"), QStringLiteral("export_100k_mdb_s"));
    return 0;
}
