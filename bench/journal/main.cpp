// What the order journal adds to an export run of a 100,000-row selection:
// the whole text file export (which writes the journal) against the journal's
// own writes for the same 100,000 lines (the order with its lines and
// batches, then a target's outcome and the run's end).

#include "BenchReport.h"
#include "TestInstall.h"

#include "core/db/Database.h"
#include "core/export/ExportRun.h"
#include "core/export/OrderJournal.h"
#include "core/export/OrderLines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

// Measures what the order journal adds to a text export. It first times five full ExportRun passes
// over 100,000 selection rows and checks the written file. It then times the journal's calls alone
// on the same data: Begin with the order lines read from the database, SetOutcome for the TXT
// target, and CloseUnfinished. Both medians are reported in milliseconds, and the journal's share
// is reported as a percentage of the rest of the run.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestInstall install;
    // The fixed time makes the export file name match the one checked below, and it gives the
    // journal calls the same now() on every run.
    install.context().clock = [] { return QDateTime(QDate(2008, 2, 16), QTime(9, 15)); };
    install.addSettingsRow({{QStringLiteral("SetupExport"), QStringLiteral("1")},
                            {QStringLiteral("TXT_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
                            {QStringLiteral("TXT_Datei"), QStringLiteral("Tarvolo[Datum].txt")},
                            {QStringLiteral("TXT_Trennzeichen"), QStringLiteral(";")},
                            {QStringLiteral("TXT_Modus"), QStringLiteral("1")},
                            {QStringLiteral("TXT_Start"), QStringLiteral("0")}});
    {
        auto db = install.db();
        // The same data as the text export benchmark, inserted in one transaction and committed
        // once.
        DbTransaction transaction(*db);
        // as bench_export: 100,000 articles scanned twice, 100,000 selection rows
        for (int article = 0; article < 100000; ++article) {
            for (int scan = 0; scan < 2; ++scan)
                db->exec(QStringLiteral("INSERT INTO db03_ArtikelScan (ANR, ScanID, Benutzer, Datum, Status) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {QStringLiteral("A%1").arg(article, 6, 10, QLatin1Char('0')), 1 + article % 50,
                          QStringLiteral("default"), QStringLiteral("16.02.2008 08:%1:00").arg(scan * 10 + 10),
                          QStringLiteral("0")});
        }
        transaction.commit();
    }

    ExportRequest request;
    request.TXT = true;
    QList<double> runs;
    for (int run = 0; run < 5; ++run) {
        install.dialogs.clear();
        QElapsedTimer timer;
        timer.start();
        ExportRun(install.context()).run(request);
        // Times are kept in milliseconds here, the same unit as the journal timings they are
        // compared with.
        runs << timer.nsecsElapsed() / 1e6;
    }
    QFile written(install.path(QStringLiteral("EXPORT/Tarvolo2008-02-16_0915.txt")));
    // A missing file or a count other than 100,001 newlines reports the percentage as -1 and
    // returns 1 before the journal is timed.
    if (!written.open(QIODevice::ReadOnly) || written.readAll().count('\n') != 100001) {
        Bench::report(QStringLiteral("journal_100k_added_pct"), -1, QStringLiteral("≤ 5 %; the file was not written"));
        return 1;
    }

    QList<double> journal;
    {
        auto db = install.db();
        // The order lines are read once, before the timed loop, so reading the selection is not
        // counted in the journal's time.
        const QList<OrderLine> lines = OrderLines::Read(*db, QString(), {});
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            // Each run begins a new journal order over the same lines, so five orders are written
            // in all. begun.order identifies that order for the two calls that follow.
            const OrderJournal::Begun begun =
                OrderJournal::Begin(*db, {install.context().now(), QStringLiteral("PC"), QStringLiteral("lager"),
                                          QStringLiteral("alle"), {QStringLiteral("TXT")}, lines, 0},
                                    {});
            OrderJournal::SetOutcome(*db, begun.order, QStringLiteral("TXT"), QString::fromUtf8(OrderJournal::Written),
                                     QString(), {QStringLiteral("Tarvolo.txt")}, QString(), install.context().now());
            // Records the TXT target as written with its file name, then closes the order; these
            // three calls together are the journal's cost per export run.
            OrderJournal::CloseUnfinished(*db, begun.order, false, install.context().now());
            journal << timer.nsecsElapsed() / 1e6;
        }
    }
    const double run = Bench::median(runs);
    const double added = Bench::median(journal);
    Bench::report(QStringLiteral("export_100k_txt_with_journal_ms"), run);
    Bench::report(QStringLiteral("journal_100k_ms"), added);
    // The base is the run minus the journal time, i.e. the rest of the export. For example, a 1000
    // ms run with 50 ms of journal gives 100 · 50 / 950 ≈ 5.3 %.
    Bench::report(QStringLiteral("journal_100k_added_pct"), 100.0 * added / (run - added), QStringLiteral("≤ 5 %"));
    return 0;
}
