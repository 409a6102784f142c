// Benchmarks of the scan browser on generated databases:
//   index_upgrade_1m_s  start-up on a database of an earlier version with
//                       1,000,000 positions: adding the indexes the list
//                       sorts by (once per database)
//   startup_1m_ratio    main window ready with 1,000,000 positions in 10,000
//                       batches vs. an empty database (fresh processes)
//   memory_1m_mib       peak memory of such a process
//   memory_1m_worst_mib the same after scrolling through all 1,000,000 rows,
//                       sorting them by date and scrolling through them again
//   filter_1m_ms        filter by article among the 1,000,000 positions
//   select_batch_1m_ms  choosing a batch in the selector
//   sort_first_1m_ms    the first sort by a column other than ANR (counts
//                       the positions of every article for "Pos.")
//   sort_<column>_1m_ms sorting all positions by the column, ascending and
//                       descending, the chosen row following
//   fill_selector_10k_ms / selector_open_10k_ms / selector_scroll_10k_ms
//                       the selector with 10,000 batches: refilled, opened,
//                       and the slowest step of scrolling the open list a
//                       page at a time down to its last entry
//
// bench_browser                  runs everything and prints the figures
// bench_browser --ready FOLDER [worst]   (internal) starts the main window on
//                                        FOLDER, prints time and peak memory

#include "BenchReport.h"
#include "ScriptedDialogs.h"
#include "MainControls.h"
#include "browser/BatchListModel.h"
#include "browser/PositionsModel.h"
#include "browser/ScanBrowser.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "settings/SettingsStore.h"
#include "scanner/Cs1504Driver.h"
#include "app/AppContext.h"
#include "shell/CommonServices.h"
#include "shell/MainWindow.h"
#include "app/LocalNames.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

const int startRuns = 5;
const int interactionRuns = 21;
const int sortRounds = 3;
const int articles = 20000;

QString article(int n) { return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')); }

// An installation folder with a database holding POSITIONS positions in
// BATCHES batches of equal size, one batch an hour. With EARLIER the
// database lacks the indexes an earlier version did not make.
QString makeInstall(const QString &root, const QString &name, int batches, int positions, bool earlier = false)
{
    const QString folder = QDir(root).filePath(name);
    QDir().mkpath(folder + QStringLiteral("/DATA"));
    const QString file = folder + QStringLiteral("/DATA/bin.db");
    QString error;
    if (!Schema::createDatabaseFile(file, &error))
        qFatal("database: %s", qPrintable(error));
    DbConnection db(file);
    if (earlier) {
        db.exec(QStringLiteral("DROP INDEX idx_db03_Benutzer"));
        db.exec(QStringLiteral("DROP INDEX idx_db03_DatumZeit"));
    }
    SettingsStore::AddRow(db, SettingsRecord({{QStringLiteral("Computername"), LocalComputerName()},
                                              {QStringLiteral("SetupStatus"), QStringLiteral("1")},
                                              {QStringLiteral("CheckUpdates"), QStringLiteral("0")},
                                              {QStringLiteral("InternetFix"), QStringLiteral("0")},
                                              {QStringLiteral("COMport"), QStringLiteral("1")}}));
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

qint64 positionCount(const QString &folder)
{
    DbConnection db(folder + QStringLiteral("/DATA/bin.db"));
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan")).toLongLong();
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
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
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
    InstallWindowServices(context);
    MainWindow window(context);
    if (window.startUp() != MainWindow::StartResult::Ready)
        return 1;
    QCoreApplication::processEvents();
    window.repaint();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (worst) {
        // Scroll to the very end as a user dragging the bar down would, then
        // sort everything by date and scroll through it again.
        QAbstractItemModel *list = ui(window).lvwCustomer->model();
        for (int sorted = 0; sorted < 2; ++sorted) {
            while (list->canFetchMore({})) {
                list->fetchMore({});
                ui(window).lvwCustomer->scrollToBottom();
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

// The offscreen platform says at every popup what it cannot do; those
// lines would bury the figures.
void quietPlatform(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(message));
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
    qInstallMessageHandler(quietPlatform);
    if (argc >= 3 && QByteArray(argv[1]) == "--ready")
        return ready(argc, argv, QString::fromLocal8Bit(argv[2]), argc > 3 && QByteArray(argv[3]) == "worst");

    QApplication app(argc, argv);
    QTemporaryDir root;
    const QString empty = makeInstall(root.path(), QStringLiteral("empty"), 0, 0);
    const QString million = makeInstall(root.path(), QStringLiteral("million"), 10000, 1000000, true);

    // The first start on a database of an earlier version adds the indexes
    // (what the start-up does, timed alone); nothing stored changes.
    {
        const qint64 before = positionCount(million);
        QElapsedTimer clock;
        clock.start();
        DbConnection db(million + QStringLiteral("/DATA/bin.db"));
        if (Schema::addMissingIndexes(db) != 2)
            qFatal("the earlier database did not get its two indexes");
        Bench::report(QStringLiteral("index_upgrade_1m_s"), clock.nsecsElapsed() / 1e9,
                      QStringLiteral("say how long; once per database"));
        if (positionCount(million) != before)
            qFatal("adding the indexes changed the positions");
    }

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
    Bench::report(QStringLiteral("startup_1m_ratio"), Bench::median(ratios), QStringLiteral("≤ 1.3"));
    Bench::report(QStringLiteral("memory_1m_mib"), *std::max_element(peaks.begin(), peaks.end()),
                  QStringLiteral("≤ 100 MiB"));
    Bench::report(QStringLiteral("memory_1m_worst_mib"), startProcess(self, million, true).peakMiB,
                  QStringLiteral("≤ 100 MiB"));

    ScriptedDialogs dialogs;
    Cs1504Driver scanner(million);
    AppContext context(million, dialogs, scanner);
    InstallWindowServices(context);
    MainWindow window(context);
    if (window.startUp() != MainWindow::StartResult::Ready)
        qFatal("main window did not start");
    QCoreApplication::processEvents();
    ScanBrowser *browser = window.scanBrowser();

    // The first sort by a column other than ANR also counts the positions
    // of every article, for the running numbers.
    ui(window).cmdShowAll->click();
    QCoreApplication::processEvents();
    Bench::report(QStringLiteral("sort_first_1m_ms"), timeMs([&] { browser->ColumnClick(PositionsModel::ColDate); }),
                  QStringLiteral("≤ 100 ms"));

    // Each column ascending and descending, from all positions listed with
    // the first chosen, as after "alle Artikel zeigen".
    const std::pair<int, const char *> sortColumns[] = {{PositionsModel::ColPos, "sort_pos_1m_ms"},
                                                        {PositionsModel::ColAnr, "sort_anr_1m_ms"},
                                                        {PositionsModel::ColImportNr, "sort_importnr_1m_ms"},
                                                        {PositionsModel::ColUser, "sort_user_1m_ms"},
                                                        {PositionsModel::ColDate, "sort_date_1m_ms"}};
    QList<double> sortMs[std::size(sortColumns)];
    for (int round = 0; round < sortRounds; ++round) {
        for (size_t c = 0; c < std::size(sortColumns); ++c) {
            ui(window).cmdShowAll->click();
            QCoreApplication::processEvents();
            const int column = sortColumns[c].first;
            if (browser->positions()->isSorted() && browser->positions()->sortColumn() == column)
                browser->ColumnClick(PositionsModel::ColAnr == column ? PositionsModel::ColDate
                                                                       : PositionsModel::ColAnr);
            sortMs[c] << timeMs([&] { browser->ColumnClick(column); }); // ascending
            sortMs[c] << timeMs([&] { browser->ColumnClick(column); }); // descending
        }
    }
    for (size_t c = 0; c < std::size(sortColumns); ++c)
        Bench::report(QString::fromLatin1(sortColumns[c].second), Bench::median(sortMs[c]),
                      QStringLiteral("≤ 100 ms median"));

    QRandomGenerator random(815);
    QList<double> filter;
    for (int i = 0; i < interactionRuns; ++i) {
        ui(window).txtANR->setText(article(int(random.bounded(articles))));
        filter << timeMs([&] { ui(window).cmdReadANR->click(); });
    }
    Bench::report(QStringLiteral("filter_1m_ms"), Bench::median(filter), QStringLiteral("≤ 50 ms median"));

    QList<double> select;
    for (int i = 0; i < interactionRuns; ++i) {
        const int entry = 1 + int(random.bounded(ui(window).cboScanID->count() - 1));
        select << timeMs([&] { ui(window).cboScanID->setCurrentIndex(entry); });
    }
    Bench::report(QStringLiteral("select_batch_1m_ms"), Bench::median(select), QStringLiteral("≤ 100 ms median"));

    // The selector: refilled (which lists all positions again), opened, and
    // scrolled a page at a time to its very end, reading on as it goes.
    QList<double> fill;
    for (int i = 0; i < 5; ++i)
        fill << timeMs([&] { browser->FillScanIdList(); });
    Bench::report(QStringLiteral("fill_selector_10k_ms"), Bench::median(fill), QStringLiteral("≤ 100 ms median"));
    window.show();
    QComboBox *selector = ui(window).cboScanID;
    QList<double> open;
    for (int i = 0; i < 5; ++i) {
        open << timeMs([&] { selector->showPopup(); });
        selector->hidePopup();
        QCoreApplication::processEvents();
    }
    Bench::report(QStringLiteral("selector_open_10k_ms"), Bench::median(open), QStringLiteral("≤ 100 ms median"));
    // Three passes; each step's median of them, so one step that the
    // system happened to hold up does not count as the list's.
    BatchListModel *batches = browser->batches();
    QList<QList<double>> passes;
    double wholeMs = 0;
    for (int pass = 0; pass < 3; ++pass) {
        browser->FillScanIdList();
        selector->showPopup();
        QCoreApplication::processEvents();
        QScrollBar *bar = selector->view()->verticalScrollBar();
        QList<double> steps;
        QElapsedTimer whole;
        whole.start();
        while (batches->canFetchMore({}) || bar->value() < bar->maximum()) {
            steps << timeMs([&] { bar->setValue(bar->value() + bar->pageStep()); });
            if (steps.size() > 100000)
                qFatal("the selector does not reach its end");
        }
        wholeMs = std::max(wholeMs, whole.nsecsElapsed() / 1e6);
        selector->hidePopup();
        QCoreApplication::processEvents();
        if (selector->count() < 10001)
            qFatal("the selector holds %d entries", selector->count());
        passes << steps;
    }
    double slowest = 0;
    const qsizetype stepCount = std::min({passes[0].size(), passes[1].size(), passes[2].size()});
    for (qsizetype i = 0; i < stepCount; ++i)
        slowest = std::max(slowest, Bench::median({passes[0][i], passes[1][i], passes[2][i]}));
    Bench::report(QStringLiteral("selector_scroll_10k_ms"), slowest,
                  QStringLiteral("≤ 100 ms, slowest page step (median of 3 passes)"));
    Bench::report(QStringLiteral("selector_scroll_steps"), stepCount);
    Bench::report(QStringLiteral("selector_scroll_all_10k_ms"), wholeMs);
    if (!dialogs.shown.isEmpty())
        qFatal("unexpected message: %s", qPrintable(dialogs.shown.first().text));
    return 0;
}
