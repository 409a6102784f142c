// The export of a 100,000-row selection to the text file: the whole run from
// "Export durchführen" (settings, selection, file, closing message).

#include "BenchReport.h"
#include "TestInstall.h"

#include "core/db/Database.h"
#include "core/export/ExportRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

// Times a text file export of 100,000 selection rows. It fills a test installation with export
// settings and 200,000 positions, runs ExportRun five times with only TXT requested, then checks
// the written file and reports the median in seconds. The clock is fixed, so the file name made
// from "Tarvolo[Datum].txt" is known in advance and can be opened afterwards. A missing file or a
// wrong line count is reported as -1 and the program returns 1.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestInstall install;
    // The fixed time 2008-02-16 09:15 is what makes the file checked below be named
    // Tarvolo2008-02-16_0915.txt.
    install.context().clock = [] { return QDateTime(QDate(2008, 2, 16), QTime(9, 15)); };
    install.addSettingsRow({{QStringLiteral("SetupExport"), QStringLiteral("1")},
                            {QStringLiteral("TXT_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
                            {QStringLiteral("TXT_Datei"), QStringLiteral("Tarvolo[Datum].txt")},
                            {QStringLiteral("TXT_Trennzeichen"), QStringLiteral(";")},
                            {QStringLiteral("TXT_Modus"), QStringLiteral("1")},
                            {QStringLiteral("TXT_Start"), QStringLiteral("0")}});
    {
        auto db = install.db();
        // A single transaction around all 200,000 inserts, committed once at the end.
        DbTransaction transaction(*db);
        // 100,000 articles, each scanned twice in the same batch: 200,000
        // positions grouped into 100,000 selection rows
        for (int article = 0; article < 100000; ++article) {
            for (int scan = 0; scan < 2; ++scan) {
                // article % 50 spreads the articles over batches 1 to 50. The two scans of an
                // article differ only in time: scan * 10 + 10 gives 08:10:00 and 08:20:00.
                db->exec(QStringLiteral("INSERT INTO db03_ArtikelScan (ANR, ScanID, Benutzer, Datum, Status) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {QStringLiteral("A%1").arg(article, 6, 10, QLatin1Char('0')), 1 + article % 50,
                          QStringLiteral("default"), QStringLiteral("16.02.2008 08:%1:00").arg(scan * 10 + 10),
                          QStringLiteral("0")});
            }
        }
        transaction.commit();
    }

    ExportRequest request;
    request.TXT = true;
    QList<double> seconds;
    // All five runs write to the same file name, so only the file left by the last run is checked.
    for (int run = 0; run < 5; ++run) {
        install.dialogs.clear();
        QElapsedTimer timer;
        timer.start();
        ExportRun(install.context()).run(request);
        seconds << timer.nsecsElapsed() / 1e9;
    }
    QFile written(install.path(QStringLiteral("EXPORT/Tarvolo2008-02-16_0915.txt")));
    // Expects 100,001 newline characters: one for each of the 100,000 selection rows plus one more
    // line.
    if (!written.open(QIODevice::ReadOnly) || written.readAll().count('\n') != 100001) {
        Bench::report(QStringLiteral("export_100k_txt_s"), -1, QStringLiteral("≤ 1 s; the file was not written"));
        return 1;
    }
    Bench::report(QStringLiteral("export_100k_txt_s"), Bench::median(seconds), QStringLiteral("≤ 1 s"));
    return 0;
}
