// The review window "Bestellung prüfen" opened for a selection of 10,000
// positions in 1,000 articles: from "Export durchführen" until the window
// is shown and painted (settings, the selection read once, earlier shop
// orders, the article names of the cache, the window).

#include "BenchReport.h"
#include "TestInstall.h"

#include "core/db/Database.h"
#include "core/export/ExportRun.h"
#include "core/export/ExportWindows.h"
#include "ui/export/OrderReviewWindow.h"
#include "core/shop/ArticleCache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

namespace {

// Opens the real window, notes when it is painted, and cancels it.
class OpeningWindows : public ExportWindows
{
public:
    QElapsedTimer *timer = nullptr;
    double openedMs = -1;
    int lines = 0;

    std::unique_ptr<PageDevice> printer(const QString &) override { return nullptr; }
    bool preview(PageDevice &, QWidget *, const Paint &) override { return false; }
    std::shared_ptr<void> waitForShop(const QString &, QWidget *) override { return nullptr; }
    bool reviewOrder(OrderReview &review, QWidget *owner) override
    {
        OrderReviewWindow window(review, owner);
        window.show();
        window.repaint();
        QCoreApplication::processEvents();
        openedMs = timer->nsecsElapsed() / 1e6;
        lines = window.table()->model()->rowCount();
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestInstall install;
    install.addSettingsRow({{QStringLiteral("SetupExport"), QStringLiteral("1")}});
    {
        auto db = install.db();
        DbTransaction transaction(*db);
        // 1,000 articles scanned ten times each, across ten batches
        for (int article = 0; article < 1000; ++article) {
            for (int scan = 0; scan < 10; ++scan)
                db->exec(QStringLiteral("INSERT INTO db03_ArtikelScan (ANR, ScanID, Benutzer, Datum, Status) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {QStringLiteral("0933-%1").arg(article, 4, 10, QLatin1Char('0')), 1 + article % 10,
                          QStringLiteral("lager"), QStringLiteral("16.02.2008 08:10:00"), QStringLiteral("0")});
        }
        transaction.commit();
        // half of them looked up at the shop before (each stored on its own)
        for (int article = 0; article < 1000; article += 2)
            ArticleCache::Store(*db, QStringLiteral("0933-%1").arg(article, 4, 10, QLatin1Char('0')),
                                {QStringLiteral("Sechskantschraube M8x%1").arg(article), QStringLiteral("M8")},
                                QDateTime::currentDateTime());
    }

    ExportRequest request;
    request.TXT = true;
    request.XML = true;
    QList<double> ms;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        OpeningWindows windows;
        windows.timer = &timer;
        ExportRun exportRun(install.context());
        exportRun.windows = &windows;
        timer.start();
        exportRun.run(request);
        if (windows.openedMs < 0 || windows.lines != 1000) {
            Bench::report(QStringLiteral("review_open_10k_ms"), -1, QStringLiteral("≤ 300 ms; the window did not open"));
            return 1;
        }
        ms << windows.openedMs;
    }
    Bench::report(QStringLiteral("review_open_10k_ms"), Bench::median(ms), QStringLiteral("≤ 300 ms"));
    return 0;
}
