/*
 * Supports the export benchmarks. One helper fills a test installation with positions for the
 * export selection. The other times ExportRun five times against one target file and reports the
 * median in seconds, ending the program when a run leaves no file or its first message lacks the
 * expected summary.
 */
#include "ExportBench.h"

#include "BenchReport.h"
#include "TestInstall.h"

#include "core/db/Database.h"

#include <QElapsedTimer>
#include <QFile>

namespace Bench {

void addSelectionPositions(TestInstall &install, int rows)
{
    auto db = install.db();
    DbTransaction transaction(*db);
    // All inserts share one transaction and commit. ScanID 1 + i / 500 puts rows 0–499 in batch 1
    // and rows 500–999 in batch 2, so 100,000 rows make 200 batches, each with distinct article
    // numbers "ART-000000" upward.
    for (int i = 0; i < rows; ++i)
        db->insert(QStringLiteral("db03_ArtikelScan"),
                   {{QStringLiteral("ANR"), QStringLiteral("ART-%1").arg(i, 6, 10, QLatin1Char('0'))},
                    {QStringLiteral("ScanID"), 1 + i / 500},
                    {QStringLiteral("Benutzer"), QStringLiteral("lager")},
                    {QStringLiteral("Datum"), QStringLiteral("16.02.2008 09:15:00")},
                    {QStringLiteral("Status"), QStringLiteral("1")}});
    transaction.commit();
}

void reportFileExport(TestInstall &install, const ExportRequest &request, const QString &target,
                      const QString &summary, const QString &name)
{
    QList<double> seconds;
    for (int run = 0; run < 5; ++run) {
        // Removing the target first makes the existence check below prove that this run wrote it.
        // Clearing the dialogs makes texts().value(0) this run's first message; with none shown it
        // yields an empty text, which fails the check.
        QFile::remove(target);
        install.dialogs.clear();
        QElapsedTimer timer;
        timer.start();
        ExportRun(install.context()).run(request);
        seconds.append(timer.nsecsElapsed() / 1e9);
        if (!QFile::exists(target) || !install.dialogs.texts().value(0).contains(summary))
            qFatal("%s: the export did not write %s", qPrintable(name), qPrintable(target));
    }
    report(name, median(seconds), QStringLiteral("≤ 1 s"));
}

} // namespace Bench
