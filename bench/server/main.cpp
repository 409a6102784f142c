// The list on a PostgreSQL server (a private cluster this program starts, as
// the tests do) with 1,000,000 positions in 10,000 batches:
//   server_startup_1m_ratio  main window ready vs. an empty server database
//                            (fresh processes)
//   server_… the list figures of Bench::measureList (sorts, the first one
//                            among them, filter, batch choice, selector)
// Prints "server: not measured (…)" when no cluster can run here.
//
// bench_server --ready FOLDER   (internal) starts the main window on FOLDER
//                               and prints the time until it is painted

#include "BenchReport.h"
#include "ListBench.h"
#include "MainControls.h"
#include "PgCluster.h"
#include "ScriptedDialogs.h"
#include "core/app/AppContext.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/scanner/Cs1504Driver.h"
#include "core/scanner/ImportStep.h"
#include "core/app/LocalNames.h"
#include "core/settings/SettingsStore.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int startRuns = 5;
constexpr int articles = 20000;

// An installation folder whose Datenbank.ini names a new server database
// with POSITIONS positions, 100 a batch, one batch an hour, made on the
// server itself.
QString makeInstall(PgCluster &cluster, const QString &root, const QString &name, int positions)
{
    const QString folder = QDir(root).filePath(name);
    const QString uri = cluster.newDatabase();
    if (const Outcome written = DbLocation::writeServer(folder + QStringLiteral("/DATA"), uri); !written)
        qFatal("Datenbank.ini: %s", qPrintable(written.failure().cause));
    DbConnection db(uri);
    Schema::setUpServer(db);
    SettingsStore::AddRow(db, SettingsRecord({{QStringLiteral("Computername"), LocalComputerName()},
                                              {QStringLiteral("SetupStatus"), QStringLiteral("1")},
                                              {QStringLiteral("CheckUpdates"), QStringLiteral("0")},
                                              {QStringLiteral("InternetFix"), QStringLiteral("0")},
                                              {QStringLiteral("COMport"), QStringLiteral("1")}}));
    if (positions > 0) {
        // filling a million positions takes longer than the program waits for one step
        const int deadline = DbConnection::serverDeadline();
        DbConnection::setServerDeadline(3600000);
        db.exec(QStringLiteral("SET statement_timeout = 0"));
        const auto restore = qScopeGuard([deadline] { DbConnection::setServerDeadline(deadline); });
        db.exec(QStringLiteral(
                    "INSERT INTO db03_ArtikelScan (ANR, ScanID, Benutzer, Datum, Status) "
                    "SELECT lpad(floor(random() * ?)::int::text, 7, '0'), (g - 1) / 100 + 1, "
                    "CASE WHEN ((g - 1) / 100 + 1) % 7 = 0 THEN 'lager' ELSE 'default' END, "
                    "to_char(timestamp '2009-02-05 08:00:00' + ((g - 1) / 100 + 1) * interval '1 hour' "
                    "+ ((g - 1) % 100) * interval '1 second', 'DD.MM.YYYY HH24:MI:SS'), '0' "
                    "FROM generate_series(1, ?) AS g"),
                {articles, positions});
        db.exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = ?"), {QString::number(positions / 100)});
        // what the server's autovacuum does within a minute of such an
        // import, done before measuring rather than while measuring
        db.exec(QStringLiteral("VACUUM ANALYZE db03_ArtikelScan"));
        db.exec(QStringLiteral("VACUUM ANALYZE db12_ArtikelAnzahl"));
    }
    return folder;
}

double startProcess(const QString &folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--ready"), folder});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        qFatal("start-up run failed: %s", child.readAllStandardError().constData());
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();
}

int ready(int argc, char **argv, const QString &folder)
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
    std::printf("%.3f\n", clock.nsecsElapsed() / 1e6);
    return dialogs.shown.isEmpty() ? 0 : 2;
}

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
        return ready(argc, argv, QString::fromLocal8Bit(argv[2]));

    QApplication app(argc, argv);
    QString why;
    PgCluster *cluster = PgCluster::shared(&why);
    if (!cluster) {
        std::printf("server: not measured (%s)\n", qPrintable(why));
        return 0;
    }
    QTemporaryDir root;
    const QString empty = makeInstall(*cluster, root.path(), QStringLiteral("empty"), 0);
    const QString million = makeInstall(*cluster, root.path(), QStringLiteral("million"), 1000000);

    // fresh processes, the two databases in turn; the first pair warms up
    QList<double> ratios, emptyMs, millionMs;
    for (int run = 0; run <= startRuns; ++run) {
        const double a = startProcess(empty);
        const double b = startProcess(million);
        if (!run)
            continue;
        emptyMs << a;
        millionMs << b;
        ratios << b / a;
    }
    Bench::report(QStringLiteral("server_startup_empty_ms"), Bench::median(emptyMs));
    Bench::report(QStringLiteral("server_startup_1m_ms"), Bench::median(millionMs));
    Bench::report(QStringLiteral("server_startup_1m_ratio"), Bench::median(ratios), QStringLiteral("≤ 1.5"));

    ScriptedDialogs dialogs;
    Cs1504Driver scanner(million);
    AppContext context(million, dialogs, scanner);
    InstallWindowServices(context);
    MainWindow window(context);
    if (window.startUp() != MainWindow::StartResult::Ready)
        qFatal("main window did not start");
    QCoreApplication::processEvents();
    Bench::measureList(window, QStringLiteral("server_"), articles);

    // What one list action and one import ask of the server.
    {
        const DbConnection::ServerTraffic before = DbConnection::serverTraffic();
        ui(window).cmdReadANR->click();
        const DbConnection::ServerTraffic after = DbConnection::serverTraffic();
        Bench::report(QStringLiteral("server_statements_per_list_action"), double(after.statements - before.statements));
        Bench::report(QStringLiteral("server_round_trips_per_list_action"),
                      double(after.roundTrips - before.roundTrips));
    }
    {
        QList<ScanRecord> records;
        for (int i = 0; i < 350; ++i)
            records.append({QStringLiteral("B%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("Code 39"), QString()});
        const ScannerUpload upload{QStringLiteral("bench-upload"), QStringLiteral("bench"), 350};
        const DbConnection::ServerTraffic before = DbConnection::serverTraffic();
        if (const auto stored = ImportStep::Store(context, records, std::nullopt, upload); !stored)
            qFatal("import: %s", qPrintable(stored.failure().cause));
        const DbConnection::ServerTraffic after = DbConnection::serverTraffic();
        Bench::report(QStringLiteral("server_statements_per_import"), double(after.statements - before.statements));
        Bench::report(QStringLiteral("server_round_trips_per_import"), double(after.roundTrips - before.roundTrips));
    }
    if (!dialogs.shown.isEmpty())
        qFatal("unexpected message: %s", qPrintable(dialogs.shown.first().text));
    return 0;
}
