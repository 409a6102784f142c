// Benchmarks of the scan browser on generated databases:
//   index_upgrade_1m_s  start-up on a database of an earlier version with
//                       1,000,000 positions: adding the indexes the list
//                       sorts by (once per database)
//   startup_1m_ratio    main window ready with 1,000,000 positions in 10,000
//                       batches vs. an empty database (fresh processes)
//   memory_1m_mib       peak memory of such a process
//   memory_1m_worst_mib the same after scrolling through all 1,000,000 rows,
//                       sorting them by date and scrolling through them again
//   the list figures of Bench::measureList (sorts, the first one among them,
//                       filter, batch choice, selector)
//
// bench_browser                  runs everything and prints the figures
// bench_browser --ready FOLDER [worst]   (internal) starts the main window on
//                                        FOLDER, prints time and peak memory

#include "BenchReport.h"
#include "ListBench.h"
#include "ScriptedDialogs.h"
#include "MainControls.h"
#include "ui/browser/BatchListModel.h"
#include "ui/browser/PositionsModel.h"
#include "ui/browser/ScanBrowser.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/settings/SettingsStore.h"
#include "core/scanner/Cs1504Driver.h"
#include "core/app/AppContext.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/MainWindow.h"
#include "core/app/LocalNames.h"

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
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

const int startRuns = 5;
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
    if (const Outcome made = Schema::createDatabaseFile(file); !made)
        qFatal("database: %s", qPrintable(made.failure().cause));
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
    const QString insert = QStringLiteral("INSERT INTO db03_ArtikelScan (ANR, ScanID, Benutzer, Datum, Status) "
                                          "VALUES (?, ?, ?, ?, '0')");
    QRandomGenerator random(4711);
    const QDateTime start(QDate(2009, 2, 5), QTime(8, 0));
    const int perBatch = positions / batches;
    QList<QVariantList> rows;
    for (int b = 1; b <= batches; ++b) {
        const QDateTime batchTime = start.addSecs(qint64(b) * 3600);
        for (int i = 0; i < perBatch; ++i) {
            rows.append({article(int(random.bounded(articles))), b,
                         b % 7 ? QStringLiteral("default") : QStringLiteral("lager"),
                         DbText::fromDateTime(batchTime.addSecs(i))});
        }
        if (rows.size() >= 50000) {
            db.execEach(insert, rows);
            rows.clear();
        }
    }
    db.execEach(insert, rows);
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
    Bench::measureList(window, QString(), articles);
    if (!dialogs.shown.isEmpty())
        qFatal("unexpected message: %s", qPrintable(dialogs.shown.first().text));
    return 0;
}
