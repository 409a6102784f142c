// export_10k_xlsx_s: the workbook step of an export run over a 10,000-row
// selection, from "Export durchführen" to the closing message, into a new
// workbook made from the template each time (median of five runs).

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
    QFile::copy(QStringLiteral(TARVOLO_BUILD_DIR "/DATA/Vorlage.xltx"),
                install.path(QStringLiteral("DATA/Vorlage.xltx")));
    install.addSettingsRow({{QStringLiteral("XLS_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
                            {QStringLiteral("XLS_Datei"), QStringLiteral("Bench.xlsx")},
                            {QStringLiteral("XLS_Modus"), QStringLiteral("1")},
                            {QStringLiteral("XLS_Print"), QStringLiteral("1")},
                            {QStringLiteral("XLS_Start"), QStringLiteral("1")}});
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
    const QString target = install.path(QStringLiteral("EXPORT/Bench.xlsx"));
    QList<double> seconds;
    for (int run = 0; run < 5; ++run) {
        QFile::remove(target);
        install.dialogs.clear();
        ExportRequest request;
        request.XLS = true;
        QElapsedTimer timer;
        timer.start();
        ExportRun(install.context()).run(request);
        seconds.append(timer.nsecsElapsed() / 1e9);
        if (!QFile::exists(target) || !install.dialogs.texts().value(0).contains(QStringLiteral("Excel-Datei")))
            qFatal("the workbook export did not write %s", qPrintable(target));
    }
    Bench::report(QStringLiteral("export_10k_xlsx_s"), Bench::median(seconds), QStringLiteral("≤ 1 s"));
    return 0;
}
