// export_10k_mdb_s: the Access step of an export run over a 10,000-row
// selection, from "Export durchführen" to the closing message, into a new
// file copied from the template each time (median of five runs).

#include "BenchReport.h"
#include "TestInstall.h"

#include "db/Database.h"
#include "export/ExportRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestInstall install;
    QFile::copy(QStringLiteral(TARVOLO_BUILD_DIR "/DATA/Vorlage.mdb"),
                install.path(QStringLiteral("DATA/Vorlage.mdb")));
    install.addSettingsRow({{QStringLiteral("MDB_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
                            {QStringLiteral("MDB_Datei"), QStringLiteral("Bench.mdb")},
                            {QStringLiteral("MDB_Modus"), QStringLiteral("0")}});
    {
        auto db = install.db();
        DbTransaction transaction(*db);
        for (int i = 0; i < 10000; ++i)
            db->insert(QStringLiteral("db03_ArtikelScan"),
                       {{QStringLiteral("ANR"), QStringLiteral("ART-%1").arg(i, 6, 10, QLatin1Char('0'))},
                        {QStringLiteral("ScanID"), 1 + i / 500},
                        {QStringLiteral("Benutzer"), QStringLiteral("lager")},
                        {QStringLiteral("Datum"), QStringLiteral("16.02.2008 09:15:00")},
                        {QStringLiteral("Status"), QStringLiteral("1")}});
        transaction.commit();
    }
    const QString target = install.path(QStringLiteral("EXPORT/Bench.mdb"));
    QList<double> seconds;
    for (int run = 0; run < 5; ++run) {
        QFile::remove(target);
        install.dialogs.clear();
        ExportRequest request;
        request.MDB = true;
        QElapsedTimer timer;
        timer.start();
        ExportRun(install.context()).run(request);
        seconds.append(timer.nsecsElapsed() / 1e9);
        if (!QFile::exists(target) || !install.dialogs.texts().value(0).contains(QStringLiteral("Accessdatei")))
            qFatal("the Access export did not write %s", qPrintable(target));
    }
    Bench::report(QStringLiteral("export_10k_mdb_s"), Bench::median(seconds), QStringLiteral("≤ 1 s"));
    return 0;
}
