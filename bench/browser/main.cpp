// Benchmarks of the scan browser on generated databases:
//   startup_1m_ratio   main window ready with 1,000,000 positions in 2,000
//                      batches vs. an empty database (fresh processes)
//   memory_1m_mib      peak memory of such a process
//   memory_1m_worst_mib the same after scrolling through all 1,000,000 rows
//                      and sorting them by date
//   filter_1m_ms       filter by article among the 1,000,000 positions
//   select_batch_1m_ms choosing a batch in the selector
//   sort_date_1m_ms    sorting all 1,000,000 positions by date
//   fill_selector_10k_ms / selector_all_10k_ms  the selector with 10,000 batches
//
// bench_browser                  runs everything and prints the figures
// bench_browser --ready FOLDER [worst]   (internal) starts the main window on
//                                        FOLDER, prints time and peak memory

#include "BenchReport.h"
#include "ScriptedDialogs.h"
#include "browser/BatchListModel.h"
#include "browser/PositionsModel.h"
#include "browser/ScanBrowser.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "scanner/Cs1504Driver.h"
#include "shell/AppContext.h"
#include "shell/CommonServices.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

namespace {

const int startRuns = 5;
const int interactionRuns = 21;
const int articles = 20000;

QString article(int n) { return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')); }

// An installation folder with a database holding POSITIONS positions in
// BATCHES batches of equal size, one batch an hour.
QString makeInstall(const QString &root, const QString &name, int batches, int positions)
{
    const QString folder = QDir(root).filePath(name);
    QDir().mkpath(folder + QStringLiteral("/DATA"));
    const QString file = folder + QStringLiteral("/DATA/bin.db");
    QString error;
    if (!Schema::createDatabaseFile(file, &error))
        qFatal("database: %s", qPrintable(error));
    DbConnection db(file);
    db.insert(QStringLiteral("db07_Einstellungen"),
              {{QStringLiteral("Computername"), LocalComputerName()}, {QStringLiteral("SetupStatus"), QStringLiteral("1")},
               {QStringLiteral("CheckUpdates"), QStringLiteral("0")}, {QStringLiteral("InternetFix"), QStringLiteral("0")},
               {QStringLiteral("COMport"), QStringLiteral("1")}});
    if (!positions)
        return folder;
    DbTransaction transaction(db);
    QSqlQuery insert(db.handle());
    insert.prepare(QStringLiteral("INSERT INTO db03_ArtikelScan (ANR, ScanID, Benutzer, Datum, Status) "
                                  "VALUES (?, ?, ?, ?, '0')"));
    QRandomGenerator random(4711);
    const QDateTime start(QDate(2009, 2, 5), QTime(8, 0));
    const int perBatch = positions / batches;
    for (int b = 1; b <= batches; ++b) {
        const QDateTime batchTime = start.addSecs(qint64(b) * 3600);
        for (int i = 0; i < perBatch; ++i) {
            insert.addBindValue(article(int(random.bounded(articles))));
            insert.addBindValue(b);
            insert.addBindValue(b % 7 ? QStringLiteral("default") : QStringLiteral("lager"));
            insert.addBindValue(DbText::fromDateTime(batchTime.addSecs(i)));
            if (!insert.exec())
                qFatal("insert failed");
        }
    }
    transaction.commit();
    return folder;
}

struct Start
{
    double readyMs = 0;
    double peakMiB = 0;
};

Start startProcess(const QString &program, const QString &folder, bool worst = false)
{
    QProcess child;
    QStringList arguments{QStringLiteral("--ready"), folder};
    if (worst)
        arguments << QStringLiteral("worst");
    child.start(program, arguments);
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        qFatal("start-up run failed: %s", child.readAllStandardError().constData());
    const QStringList parts = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (parts.size() != 2)
        qFatal("start-up run printed no figures");
    return {parts[0].toDouble(), parts[1].toDouble()};
}

// Child: the program's own start-up on FOLDER until the window is painted.
int ready(int argc, char **argv, const QString &folder, bool worst)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    ScriptedDialogs dialogs;
    Cs1504Driver scanner(folder);
    AppContext context(folder, dialogs, scanner);
    MainWindow window(context);
    if (window.startUp() != MainWindow::StartResult::Ready)
        return 1;
    QCoreApplication::processEvents();
    window.repaint();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (worst) {
        // Scroll to the very end as a user dragging the bar down would, then
        // sort everything by date and look at the end again.
        QAbstractItemModel *list = window.lvwCustomer->model();
        for (int sorted = 0; sorted < 2; ++sorted) {
            while (list->canFetchMore({})) {
                list->fetchMore({});
                window.lvwCustomer->scrollToBottom();
                QCoreApplication::processEvents();
            }
            window.repaint();
            if (!sorted)
                window.scanBrowser()->ColumnClick(PositionsModel::ColDate);
        }
    }
    std::printf("%.3f %.3f\n", ms, Bench::peakMemoryMiB());
    return dialogs.shown.isEmpty() ? 0 : 2;
}

template <typename F>
double timeMs(F &&action)
{
    QElapsedTimer clock;
    clock.start();
    action();
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--ready")
        return ready(argc, argv, QString::fromLocal8Bit(argv[2]), argc > 3 && QByteArray(argv[3]) == "worst");

    QApplication app(argc, argv);
    QTemporaryDir root;
    const QString empty = makeInstall(root.path(), QStringLiteral("empty"), 0, 0);
    const QString million = makeInstall(root.path(), QStringLiteral("million"), 2000, 1000000);
    const QString manyBatches = makeInstall(root.path(), QStringLiteral("batches"), 10000, 200000);

    // Start-up in fresh processes, the two databases in turn (the first
    // pair warms the file cache and is not counted).
    const QString self = QCoreApplication::applicationFilePath();
    QList<double> ratios, emptyMs, millionMs, peaks;
    for (int run = 0; run <= startRuns; ++run) {
        const Start a = startProcess(self, empty);
        const Start b = startProcess(self, million);
        if (!run)
            continue;
        emptyMs << a.readyMs;
        millionMs << b.readyMs;
        ratios << b.readyMs / a.readyMs;
        peaks << b.peakMiB;
    }
    Bench::report(QStringLiteral("startup_empty_ms"), Bench::median(emptyMs));
    Bench::report(QStringLiteral("startup_1m_ms"), Bench::median(millionMs));
    Bench::report(QStringLiteral("startup_1m_ratio"), Bench::median(ratios), QStringLiteral("≤ 1.5"));
    Bench::report(QStringLiteral("memory_1m_mib"), *std::max_element(peaks.begin(), peaks.end()),
                  QStringLiteral("≤ 150 MiB"));
    Bench::report(QStringLiteral("memory_1m_worst_mib"), startProcess(self, million, true).peakMiB,
                  QStringLiteral("≤ 150 MiB"));

    {
        ScriptedDialogs dialogs;
        Cs1504Driver scanner(million);
        AppContext context(million, dialogs, scanner);
        MainWindow window(context);
        if (window.startUp() != MainWindow::StartResult::Ready)
            qFatal("main window did not start");
        QCoreApplication::processEvents();

        QRandomGenerator random(815);
        QList<double> filter;
        for (int i = 0; i < interactionRuns; ++i) {
            window.txtANR->setText(article(int(random.bounded(articles))));
            filter << timeMs([&] { window.cmdReadANR->click(); });
        }
        Bench::report(QStringLiteral("filter_1m_ms"), Bench::median(filter), QStringLiteral("≤ 50 ms median"));

        QList<double> select;
        for (int i = 0; i < interactionRuns; ++i) {
            const int entry = 1 + int(random.bounded(window.cboScanID->count() - 1));
            select << timeMs([&] { window.cboScanID->setCurrentIndex(entry); });
        }
        Bench::report(QStringLiteral("select_batch_1m_ms"), Bench::median(select),
                      QStringLiteral("none set, median"));

        window.cmdShowAll->click();
        const double sort = timeMs([&] { window.scanBrowser()->ColumnClick(PositionsModel::ColDate); });
        Bench::report(QStringLiteral("sort_date_1m_ms"), sort, QStringLiteral("none set"));
        if (!dialogs.shown.isEmpty())
            qFatal("unexpected message: %s", qPrintable(dialogs.shown.first().text));
    }

    {
        ScriptedDialogs dialogs;
        Cs1504Driver scanner(manyBatches);
        AppContext context(manyBatches, dialogs, scanner);
        MainWindow window(context);
        if (window.startUp() != MainWindow::StartResult::Ready)
            qFatal("main window did not start");
        QCoreApplication::processEvents();
        QList<double> fill;
        for (int i = 0; i < 5; ++i)
            fill << timeMs([&] { window.scanBrowser()->FillScanIdList(); });
        Bench::report(QStringLiteral("fill_selector_10k_ms"), Bench::median(fill), QStringLiteral("none set, median"));
        BatchListModel *batches = window.scanBrowser()->batches();
        const double all = timeMs([&] {
            while (batches->canFetchMore({}))
                batches->fetchMore({});
        });
        Bench::report(QStringLiteral("selector_all_10k_ms"), all, QStringLiteral("none set"));
    }
    return 0;
}
