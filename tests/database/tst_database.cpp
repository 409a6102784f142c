// The database layer on both engines (the local SQLite file and a PostgreSQL
// server these tests start themselves), setting up and moving to a server
// with tarvolo-initdb, and several computers importing into one server.

#include "Cs1504Emulator.h"
#include "MainControls.h"
#include "PgCluster.h"
#include "RealFaults.h"
#include "ReviewAnswers.h"
#include "ScriptedDialogs.h"
#include "TestClasses.h"
#include "TestInstall.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/export/ExportTarget.h"
#include "core/scanner/Cs1504Driver.h"
#include "core/scanner/ImportStep.h"
#include "core/scanner/ScannerDriver.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QPushButton>
#include <QSet>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <atomic>

namespace {

const QString ChildVariable = QStringLiteral("TARVOLO_TEST_IMPORT_CHILD");
// FOLDER|COMPUTER|BATCHES: a computer that stores BATCHES batches of two labels
// into the installation FOLDER's database and ends with 0 when each was stored.
const QString StoreChildVariable = QStringLiteral("TARVOLO_TEST_STORE_CHILD");

PgCluster *cluster()
{
    QString why;
    PgCluster *running = PgCluster::shared(&why);
    if (!running)
        qWarning("no PostgreSQL cluster: %s", qPrintable(why));
    return running;
}

#define NEED_CLUSTER(name)                                                                                        \
    PgCluster *name = cluster();                                                                                  \
    if (!name)                                                                                                    \
    QSKIP("PostgreSQL cannot run here")

struct Tool
{
    int exitCode = -1;
    QString out;
    QString err;
};

Tool runInitdb(const QStringList &arguments)
{
    QProcess process;
    process.start(TestInstall::toolPath(QStringLiteral("tarvolo-initdb")), arguments);
    Tool result;
    if (!process.waitForFinished(120000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

qint64 count(DbConnection &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

ScanRecord label(const QString &text)
{
    ScanRecord record;
    record.barcode = text;
    record.codeType = QStringLiteral("Code 39");
    return record;
}

// A main window of one computer on INSTALL, erasing the scanner after each
// import, its scanner an emulator on COM1.
struct Desk
{
    explicit Desk(TestInstall &install, const DbValues &settings = {}) : install(install)
    {
        install.addSettingsRow(DbValues{{QStringLiteral("COMport"), QStringLiteral("1")},
                                        {QStringLiteral("ScanReadDelAfter"), QStringLiteral("1")},
                                        {QStringLiteral("ScanReadCloseAfter"), QStringLiteral("0")}}
                               + settings);
        install.context().scanner.csp2SetRetryCount(1);
        window = std::make_unique<MainWindow>(install.context());
        window->startUp();
        window->findChild<QCheckBox *>(QStringLiteral("chkReadDel"))->setChecked(true);
    }
    void read() { QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("ReadBarCode")), Qt::LeftButton); }
    QString link() const { return install.path(QStringLiteral("DATA/ports/COM1")); }

    TestInstall &install;
    std::unique_ptr<MainWindow> window;
};

// One computer of the several-computers test, run as a program of its own:
// TARVOLO_TEST_IMPORT_CHILD = "URI|ROUNDS|SERIAL|PREFIX". Imports ROUNDS
// times the same 20 labels PREFIX-1 … from its own emulator into the server.
int storeChild()
{
    const QStringList task = qEnvironmentVariable(qPrintable(StoreChildVariable)).split(QLatin1Char('|'));
    if (task.size() != 3)
        return 3;
    ScriptedDialogs dialogs;
    Cs1504Driver scanner(task[0]);
    AppContext context(task[0], dialogs, scanner);
    int failures = 0;
    for (int b = 0; b < task[2].toInt(); ++b) {
        const QList<ScanRecord> records{label(QStringLiteral("T%1-%2-1").arg(task[1]).arg(b)),
                                        label(QStringLiteral("T%1-%2-2").arg(task[1]).arg(b))};
        const Result<ImportOutcome> stored = ImportStep::Store(context, records, std::nullopt, std::nullopt);
        if (!stored)
            qWarning("%s", qPrintable(stored.failure().cause));
        if (!stored || stored->stored != 2)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

int importChild()
{
    const QStringList task = qEnvironmentVariable(qPrintable(ChildVariable)).split(QLatin1Char('|'));
    if (task.size() != 4)
        return 3;
    TestInstall install;
    if (!DbLocation::writeServer(install.path(QStringLiteral("DATA")), task[0]))
        return 4;
    Desk desk(install);
    QStringList labels;
    for (int i = 1; i <= 20; ++i)
        labels << QStringLiteral("Code 39\t%1-%2").arg(task[3]).arg(i);
    Cs1504Emulator emulator(desk.link(), labels,
                            {QStringLiteral("--serial"), task[2], QStringLiteral("--refill-on-clear")});
    if (!emulator.started()) {
        qWarning("%s", qPrintable(emulator.error()));
        return 5;
    }
    const int rounds = task[1].toInt();
    for (int round = 0; round < rounds; ++round)
        desk.read();
    int faults = 0;
    for (const ScriptedDialogs::Shown &shown : install.dialogs.shown) {
        if (shown.icon == Dialogs::Icon::Critical || shown.icon == Dialogs::Icon::Warning) {
            qWarning("%s: %s", qPrintable(shown.title), qPrintable(shown.text));
            ++faults;
        }
    }
    if (emulator.state(QStringLiteral("clears")) != rounds) {
        qWarning("erased %d times of %d", emulator.state(QStringLiteral("clears")), rounds);
        ++faults;
    }
    return faults == 0 ? 0 : 1;
}

// The time a server has to answer, for one test; the usual one again after it.
class ServerDeadline
{
public:
    explicit ServerDeadline(int milliseconds) : m_before(DbConnection::serverDeadline())
    {
        DbConnection::setServerDeadline(milliseconds);
    }
    ~ServerDeadline() { DbConnection::setServerDeadline(m_before); }
    ServerDeadline(const ServerDeadline &) = delete;
    ServerDeadline &operator=(const ServerDeadline &) = delete;

private:
    int m_before;
};

// What the window that tells of a wait for the server says; "" while none is open.
QString WaitWindowText()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (window->objectName() != QLatin1String("frmWarten") || !window->isVisible())
            continue;
        QStringList lines;
        const auto labels = window->findChildren<QLabel *>();
        for (const QLabel *label : labels)
            lines << label->text();
        return lines.join(QLatin1Char('\n'));
    }
    return QString();
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statementsAgree_data() { EngineRows(); }
    void statementsAgree();
    void counterUnderConcurrency_data() { EngineRows(); }
    void counterUnderConcurrency();
    void locationFromIni_data();
    void locationFromIni();
    void startUpStopsOnAnUnusableIni_data();
    void startUpStopsOnAnUnusableIni();
    void iniSpoiltWhileRunning_data() { EngineRows(); }
    void iniSpoiltWhileRunning();
    void serverConnectionFaults();
    void connectionText_data();
    void connectionText();
    void startUpNamesTheServer();
    void initdbSetsUpServer();
    void initdbRefusesOtherSchemas();
    void loginRights_data();
    void loginRights();
    void copyLocalOnlyIntoEmpty();
    void copyLocalArrivesComplete();
    void computersImportAtTheSameTime();
    void serverLostDuringImport();
    void serverMessagesInGerman();
    void pausedServer();
    void stopWaitingForTheServer();
    void lockedLocalFile();
    void commitAnswerHeldBack();
};

void TestDatabase::statementsAgree()
{
    TestInstall install;
    ON_ENGINE(install);
    auto db = install.db();
    QVERIFY(db->hasTable(QStringLiteral("db03_ArtikelScan")));
    // the server's indexes name the order of storing within a key
    QVERIFY(db->hasIndex(db->engine() == DbConnection::Engine::PostgreSQL ? QStringLiteral("idx_db03_DatumZeit_ID")
                                                                           : QStringLiteral("idx_db03_DatumZeit")));
    QVERIFY(!db->hasTable(QStringLiteral("db99_Fehlt")));
    QCOMPARE(Schema::addMissingIndexes(*db), 0);
    Schema::addMissingTables(*db);

    // keys the engine gives, rising
    qint64 last = 0;
    const QStringList articles{QStringLiteral("b1"), QStringLiteral("B1"), QStringLiteral("a1"),
                               QStringLiteral("\u00c41"), QStringLiteral("A10"), QStringLiteral("b1")};
    for (const QString &article : articles) {
        const qint64 id = db->insert(QStringLiteral("db03_ArtikelScan"),
                                     {{QStringLiteral("ANR"), article},
                                      {QStringLiteral("ScanID"), 7},
                                      {QStringLiteral("Benutzer"), QStringLiteral("default")},
                                      {QStringLiteral("Datum"), QStringLiteral("05.03.2026 14:03:27")},
                                      {QStringLiteral("Status"), QStringLiteral("n")}});
        QVERIFY(id > last);
        last = id;
    }
    // text compared and sorted byte by byte on both
    QStringList sorted;
    DbRows rows = db->query(QStringLiteral("SELECT ANR, ScanID FROM db03_ArtikelScan ORDER BY ANR, ID"));
    while (rows.next()) {
        sorted << rows.text(QStringLiteral("anr"));
        QCOMPARE(rows.text(QStringLiteral("ScanID")), QStringLiteral("7"));
    }
    QCOMPARE(sorted, (QStringList{QStringLiteral("A10"), QStringLiteral("B1"), QStringLiteral("a1"),
                                  QStringLiteral("b1"), QStringLiteral("b1"), QStringLiteral("\u00c41")}));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan WHERE ANR = ?"), {QStringLiteral("b1")}),
             QStringLiteral("2"));

    // the export's grouped selection reads the same on both
    ExportSelection selection(*db, QStringLiteral(" WHERE ScanID = ?"), {7});
    const QList<SelectionRow> groups = selection.rows();
    QCOMPARE(groups.size(), 5);
    QCOMPARE(groups.last().ANR, QStringLiteral("\u00c41"));
    QCOMPARE(groups[3].ANR, QStringLiteral("b1"));
    QCOMPARE(groups[3].Anzahl, QStringLiteral("2"));
    QCOMPARE(groups[3].DatumA, QStringLiteral("05.03.2026"));

    // a transaction left unfinished leaves nothing behind
    {
        DbTransaction transaction(*db);
        db->exec(QStringLiteral("DELETE FROM db03_ArtikelScan"));
        db->insert(QStringLiteral("db15_LogfileNubrel"), {{QStringLiteral("Vorgang"), QStringLiteral("x")}});
    }
    QCOMPARE(count(*db, QStringLiteral("db03_ArtikelScan")), 6);
    QCOMPARE(count(*db, QStringLiteral("db15_LogfileNubrel")), 0);
    db->checkWritable();
}

void TestDatabase::counterUnderConcurrency()
{
    TestInstall install;
    ON_ENGINE(install);
    // four computers storing 15 batches each at the same moment
    constexpr int Computers = 4;
    constexpr int Batches = 15;
    QList<QProcess *> computers;
    for (int t = 0; t < Computers; ++t) {
        auto *process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(StoreChildVariable, QStringLiteral("%1|%2|%3").arg(install.folder()).arg(t).arg(Batches));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QCoreApplication::applicationFilePath(), {});
        computers << process;
    }
    int failures = 0;
    for (QProcess *process : computers) {
        QVERIFY(process->waitForFinished(120000));
        if (process->exitCode() != 0) {
            qWarning("%s", process->readAll().constData());
            ++failures;
        }
        delete process;
    }
    QCOMPARE(failures, 0);
    auto db = install.db();
    QCOMPARE(db->scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = '1'")),
             QString::number(Computers * Batches));
    // every batch holds the two labels of one store, and no other
    DbRows batches = db->query(QStringLiteral("SELECT ScanID, COUNT(*) AS n, MIN(ANR) AS a, MAX(ANR) AS z "
                                              "FROM db03_ArtikelScan GROUP BY ScanID"));
    int seen = 0;
    while (batches.next()) {
        ++seen;
        QCOMPARE(batches.text(QStringLiteral("n")), QStringLiteral("2"));
        QCOMPARE(batches.text(QStringLiteral("a")).chopped(2), batches.text(QStringLiteral("z")).chopped(2));
    }
    QCOMPARE(seen, Computers * Batches);
}

void TestDatabase::locationFromIni_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("line");    // of the fault; 0 the file as a whole, -1 no fault
    QTest::addColumn<QString>("why"); // what the message says of it
    const QString local = QStringLiteral("bin.db");
    QTest::newRow("no file") << QByteArray() << false << local << -1 << QString();
    QTest::newRow("server") << QByteArray("[Datenbank]\r\nOrt=server\r\nVerbindung=postgresql://tarvolo@buero-pc:5432/tarvolo\r\n")
                            << true << QStringLiteral("postgresql://tarvolo@buero-pc:5432/tarvolo") << -1 << QString();
    QTest::newRow("spelling and blanks") << QByteArray("[datenbank]\nort = Server\nVerbindung = postgres://x@h/d?sslmode=require;a,b\n")
                                         << true << QStringLiteral("postgres://x@h/d?sslmode=require;a,b") << -1 << QString();
    QTest::newRow("local") << QByteArray("[Datenbank]\nOrt=local\nVerbindung=postgresql://x@h/d\n") << false << local
                           << -1 << QString();
    QTest::newRow("lokal, comments, byte-order mark")
        << QByteArray("\xEF\xBB\xBF; von Hand\r\n[Datenbank]\r\n# lokal bis der Server steht\r\nOrt=lokal\r\n\r\n")
        << false << local << -1 << QString();
    // a typo or foreign bytes never mean the local file
    QTest::newRow("unknown Ort") << QByteArray("[Datenbank]\nOrt=Serverr\nVerbindung=postgresql://x@h/d\n") << false
                                 << QString() << 2 << QStringLiteral("unbekannter Ort \"Serverr\"");
    QTest::newRow("server without connection") << QByteArray("[Datenbank]\nOrt=server\n") << false << QString() << 2
                                               << QStringLiteral("es fehlt die Zeile Verbindung=");
    QTest::newRow("empty connection") << QByteArray("[Datenbank]\nOrt=server\nVerbindung=\n") << false << QString()
                                      << 3 << QStringLiteral("die Verbindung ist leer.");
    QTest::newRow("other database") << QByteArray("[Datenbank]\nOrt=server\nVerbindung=mysql://x@h/d\n") << false
                                    << QString() << 3
                                    << QStringLiteral("\"mysql://x@h/d\" ist keine Adresse eines PostgreSQL-Servers");
    QTest::newRow("other section") << QByteArray("[Anderes]\nOrt=server\nVerbindung=postgresql://x@h/d\n") << false
                                   << QString() << 1 << QStringLiteral("unbekannter Abschnitt \"[Anderes]\"");
    QTest::newRow("unknown entry") << QByteArray("[Datenbank]\nOrt=server\nVerbindnug=postgresql://x@h/d\n") << false
                                   << QString() << 3 << QStringLiteral("unbekannter Eintrag \"Verbindnug\"");
    QTest::newRow("line without =") << QByteArray("[Datenbank]\nserver\n") << false << QString() << 2
                                    << QStringLiteral("\"server\" ist weder ein Abschnitt noch ein Eintrag");
    QTest::newRow("Ort twice") << QByteArray("[Datenbank]\nOrt=server\nOrt=lokal\n") << false << QString() << 3
                               << QStringLiteral("Ort steht schon in Zeile 2.");
    QTest::newRow("no Ort") << QByteArray("[Datenbank]\n") << false << QString() << 0
                            << QStringLiteral("es fehlt die Zeile Ort=server");
    QTest::newRow("garbage bytes") << QByteArray("[Datenbank]\nOrt=server\n\x93\x01\xfe\x00\x17\n") << false << QString()
                                   << 3 << QStringLiteral("sie enthält Steuerzeichen");
    QTest::newRow("not UTF-8") << QByteArray("[Datenbank]\nOrt=server\nVerbindung=postgresql://m\xfcller@h/d\n") << false
                               << QString() << 3 << QStringLiteral("Bytes, die kein UTF-8-Text sind");
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe[\0D\0a\0t\0e\0n\0b\0a\0n\0k\0]\0\r\0\n\0", 28) << false
                            << QString() << 1 << QStringLiteral("sie enthält Steuerzeichen");
    QTest::newRow("folder in its place") << QByteArray("folder") << false << QString() << 0
                                         << QStringLiteral("an ihrer Stelle liegt ein Ordner.");
}

void TestDatabase::locationFromIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, server);
    QFETCH(QString, target);
    QFETCH(int, line);
    QFETCH(QString, why);
    QTemporaryDir data;
    const QString path = QDir(data.path()).filePath(QStringLiteral("Datenbank.ini"));
    if (ini == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (!ini.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    QString error;
    DbLocation location;
    try {
        location = DbLocation::of(data.path());
    } catch (const DbError &e) {
        error = e.message();
    }
    if (line < 0) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(location.server, server);
        QCOMPARE(location.target, server ? target : QDir(data.path()).filePath(target));
        return;
    }
    const QString head = QStringLiteral("Die Datei \"%1\" ist unbrauchbar").arg(QDir::toNativeSeparators(path));
    QVERIFY2(error.startsWith(line > 0 ? head + QStringLiteral(", Zeile %1: ").arg(line) : head + QStringLiteral(": ")),
             qPrintable(error));
    QVERIFY2(error.contains(why), qPrintable(error));
}

// An unusable Datenbank.ini stops the start with its file and line named;
// the program never falls back to the old local database.
void TestDatabase::startUpStopsOnAnUnusableIni_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("cause");
    QTest::newRow("typo") << QByteArray("[Datenbank]\r\nOrt=Serverr\r\nVerbindung=postgresql://x@h/d\r\n")
                          << "Zeile 2: unbekannter Ort \"Serverr\"; erlaubt sind Ort=server und Ort=lokal.";
    QTest::newRow("garbage") << QByteArray("\x1f\x8b\x08\x00garbage") << "Zeile 1: sie enthält Steuerzeichen";
    QTest::newRow("no connection") << QByteArray("[Datenbank]\r\nOrt=server\r\n")
                                   << "Zeile 2: Ort=server, aber es fehlt die Zeile Verbindung=";
    QTest::newRow("other database") << QByteArray("[Datenbank]\r\nOrt=server\r\nVerbindung=mysql://x@h/d\r\n")
                                    << "Zeile 3: \"mysql://x@h/d\" ist keine Adresse eines PostgreSQL-Servers";
}

void TestDatabase::startUpStopsOnAnUnusableIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, cause);
    TestInstall install;
    install.addSettingsRow();
    const QString path = install.path(QStringLiteral("DATA/Datenbank.ini"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    // the local file, read past the unusable Datenbank.ini
    const auto logEntries = [&install] {
        return DbConnection(install.databaseFile()).scalar(QStringLiteral("SELECT COUNT(*) FROM db15_LogfileNubrel"));
    };
    const QString logBefore = logEntries();
    MainWindow window(install.context());
    QCOMPARE(window.startUp(), MainWindow::StartResult::Stopped);
    QCOMPARE(install.dialogs.shown.size(), 2);
    QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Datenbankfehler aufgetreten!"));
    const QString text = install.dialogs.shown[0].text;
    QVERIFY2(text.contains(QStringLiteral("\r\n\r\nUrsache: Die Datei \"%1\" ist unbrauchbar, ")
                               .arg(QDir::toNativeSeparators(path))
                           + cause),
             qPrintable(text.section(QStringLiteral("\r\n"), -1)));
    QCOMPARE(install.dialogs.shown[1].text, QStringLiteral("Die Anwendung wird aufgrund eines Fehlers beendet."));
    QVERIFY(!window.isVisible());
    // the local database was not taken instead
    QCOMPARE(logEntries(), logBefore);
}

// Datenbank.ini spoilt while the program runs: the next step on the
// database fails with the file's fault, told as that step's failure, and
// the program goes on; once the file is mended the step works again.
void TestDatabase::iniSpoiltWhileRunning()
{
    TestInstall install;
    ON_ENGINE(install);
    for (const char *anr : {"A1", "B2", "C3"})
        install.db()->exec(QStringLiteral("INSERT INTO db03_ArtikelScan (ANR) VALUES (?)"), {QString::fromLatin1(anr)});
    Desk desk(install);
    const MainControls controls = ui(*desk.window);
    QCOMPARE(controls.lvwCustomer->model()->rowCount(), 3);

    const QString path = install.path(QStringLiteral("DATA/Datenbank.ini"));
    QFile ini(path);
    const bool existed = ini.exists();
    QByteArray before;
    if (existed) {
        QVERIFY(ini.open(QIODevice::ReadOnly));
        before = ini.readAll();
        ini.close();
    }
    const auto write = [&ini](const QByteArray &bytes) {
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(ini.write(bytes), bytes.size());
        ini.close();
    };
    write("[Datenbank]\r\nOrt=Serverr\r\n");
    install.dialogs.clear();
    QTest::mouseClick(controls.cmdShowAll, Qt::LeftButton);
    QCOMPARE(install.dialogs.shown.size(), 1);
    QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Datenbankfehler aufgetreten!"));
    QVERIFY2(install.dialogs.shown[0].text.contains(
                 QStringLiteral("Die Datei \"%1\" ist unbrauchbar, Zeile 2: ").arg(QDir::toNativeSeparators(path))),
             qPrintable(install.dialogs.shown[0].text));

    if (existed)
        write(before);
    else
        QVERIFY(ini.remove());
    install.dialogs.clear();
    QTest::mouseClick(controls.cmdShowAll, Qt::LeftButton);
    QVERIFY2(install.dialogs.shown.isEmpty(), qPrintable(install.dialogs.texts().join(QLatin1Char('\n'))));
    QCOMPARE(controls.lvwCustomer->model()->rowCount(), 3);
}

void TestDatabase::serverConnectionFaults()
{
    NEED_CLUSTER(pg);
    const auto failure = [](const QString &uri) {
        try {
            DbConnection db(uri);
        } catch (const DbError &error) {
            return error.message();
        }
        return QString();
    };
    const QString password = failure(QStringLiteral("postgresql://tarvolo:geheim@127.0.0.1:5432/postgres"));
    QVERIFY2(password.contains(QStringLiteral("enthält ein Kennwort")), qPrintable(password));
    QVERIFY(!password.contains(QStringLiteral("geheim")));
    QVERIFY(failure(pg->uri(QStringLiteral("postgres")) + QStringLiteral("&password=geheim"))
                .contains(QStringLiteral("enthält ein Kennwort")));
    // a text that does not read shows nothing of itself
    const QString unreadable = failure(QStringLiteral("postgresql://tarvolo:ge heim@127.0.0.1:5432/postgres"));
    QVERIFY2(unreadable.contains(QStringLiteral("kein gültiger Verbindungstext")), qPrintable(unreadable));
    QVERIFY2(!unreadable.contains(QStringLiteral("heim")) && !unreadable.contains(QStringLiteral("tarvolo")),
             qPrintable(unreadable));
    const QString missing = failure(pg->uri(QStringLiteral("fehlt")));
    QVERIFY2(missing.startsWith(QStringLiteral("Verbindung zum Datenbankserver %1 fehlgeschlagen: ")
                                    .arg(DbLocation::describeServer(pg->uri(QStringLiteral("fehlt"))))),
             qPrintable(missing));
    QVERIFY2(missing.contains(QStringLiteral("fehlt")), qPrintable(missing));
    // a server on the same computer, named by its socket's folder and number
    QCOMPARE(DbLocation::describeServer(QStringLiteral("postgresql://tarvolo@/lager?host=/run/postgresql&port=5433")),
             QStringLiteral("/run/postgresql:5433/lager"));
    const QString login = failure(pg->uri(QStringLiteral("postgres"), QStringLiteral("niemand")));
    QVERIFY2(login.contains(QStringLiteral("niemand")), qPrintable(login));
    QVERIFY(failure(pg->uri(QStringLiteral("postgres"))).isEmpty());
}

void TestDatabase::connectionText_data()
{
    // the parameters after those of the cluster's connection text of the database
    // postgres; the application name the session gets, or the start of the refusal
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("applicationName");
    QTest::addColumn<QString>("refusal");
    const QString password = QStringLiteral("enthält ein Kennwort");
    QTest::newRow("blank smuggles a database") << QStringLiteral("&application_name=x%20dbname=fehlt")
                                               << QStringLiteral("x dbname=fehlt") << QString();
    QTest::newRow("quote and backslash") << QStringLiteral("&application_name=a'b%5C'%20host=fehlt")
                                         << QStringLiteral("a'b\\' host=fehlt") << QString();
    QTest::newRow("blank smuggles a password") << QStringLiteral("&application_name=x%20password=geheim") << QString()
                                               << password;
    QTest::newRow("password parameter") << QStringLiteral("&password=geheim") << QString() << password;
    QTest::newRow("capitals") << QStringLiteral("&PassWord=geheim") << QString() << password;
    QTest::newRow("key password") << QStringLiteral("&sslpassword=geheim") << QString() << password;
    // the cluster's text has two parameters of its own (host and port)
    QTest::newRow("unknown parameter") << QStringLiteral("&geheim=1")
                                       << QString() << QStringLiteral("enthält einen ungültigen Parameter (den 3.");
    QTest::newRow("semicolon") << QStringLiteral("&sslmode=prefer&application_name=a;geheim") << QString()
                               << QStringLiteral("enthält einen ungültigen Parameter (den 4.");
}

void TestDatabase::connectionText()
{
    NEED_CLUSTER(pg);
    QFETCH(QString, query);
    QFETCH(QString, applicationName);
    QFETCH(QString, refusal);
    const QString uri = pg->uri(QStringLiteral("postgres")) + query;
    QString message;
    try {
        DbConnection db(uri);
        QCOMPARE(db.scalar(QStringLiteral("SELECT current_setting('application_name')")), applicationName);
        QCOMPARE(db.scalar(QStringLiteral("SELECT current_database()")), QStringLiteral("postgres"));
    } catch (const DbError &error) {
        message = error.message();
    }
    if (refusal.isEmpty()) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        return;
    }
    QVERIFY2(message.contains(refusal), qPrintable(message));
    QVERIFY2(message.contains(DbLocation::describeServer(pg->uri(QStringLiteral("postgres")))), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("geheim")), qPrintable(message));

    // the set-up tool writes no Datenbank.ini naming it
    TestInstall install;
    const Tool run = runInitdb({QStringLiteral("--server"), uri, install.folder()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(refusal), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("geheim")) && !run.out.contains(QStringLiteral("geheim")),
             qPrintable(run.err));
    QVERIFY(!QFile::exists(install.path(QStringLiteral("DATA/Datenbank.ini"))));
}

void TestDatabase::startUpNamesTheServer()
{
    NEED_CLUSTER(pg);
    TestInstall install;
    // a port nobody listens on
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    QVERIFY(DbLocation::writeServer(install.path(QStringLiteral("DATA")),
                                    QStringLiteral("postgresql://tarvolo@127.0.0.1:%1/tarvolo").arg(port))
                .ok());
    MainWindow window(install.context());
    QCOMPARE(window.startUp(), MainWindow::StartResult::Stopped);
    QVERIFY(!install.dialogs.shown.isEmpty());
    const QString text = install.dialogs.shown.first().text;
    QVERIFY2(text.contains(QStringLiteral("Ursache: Verbindung zum Datenbankserver 127.0.0.1:%1/tarvolo fehlgeschlagen: ")
                               .arg(port)),
             qPrintable(text));
    QCOMPARE(install.context().switches.DatabaseLocation, QStringLiteral("server"));
}

void TestDatabase::initdbSetsUpServer()
{
    NEED_CLUSTER(pg);
    TestInstall install;
    const QString uri = pg->newDatabase();
    const Tool first = runInitdb({QStringLiteral("--server"), uri, install.folder()});
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QVERIFY2(first.out.contains(QStringLiteral("eingerichtet (Version 1.0.0)")), qPrintable(first.out));
    const DbLocation location = DbLocation::of(install.path(QStringLiteral("DATA")));
    QVERIFY(location.server);
    QCOMPARE(location.target, uri);
    QCOMPARE(install.databaseTarget(), uri);

    // a computer's row stays when the command runs again
    install.addSettingsRow({{QStringLiteral("KLogin"), QStringLiteral("4711")}});
    const Tool again = runInitdb({QStringLiteral("--server"), uri, install.folder()});
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QVERIFY2(again.out.contains(QStringLiteral("schon eingerichtet")), qPrintable(again.out));
    auto db = install.db();
    QCOMPARE(db->scalar(QStringLiteral("SELECT KLogin FROM db07_Einstellungen")), QStringLiteral("4711"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise")), QStringLiteral("0"));
}

void TestDatabase::initdbRefusesOtherSchemas()
{
    NEED_CLUSTER(pg);
    TestInstall install;
    // another version
    const QString older = pg->newDatabase();
    QCOMPARE(runInitdb({QStringLiteral("--server"), older, install.folder()}).exitCode, 0);
    QFile::remove(install.path(QStringLiteral("DATA/Datenbank.ini")));
    {
        DbConnection db(older);
        db.exec(QStringLiteral("UPDATE db20_System SET VDB = '0.9.0'"));
    }
    Tool run = runInitdb({QStringLiteral("--server"), older, install.folder()});
    QCOMPARE(run.exitCode, 1);
    const QString refusal = QStringLiteral("Die Datenbank auf dem Server hat die Version \"0.9.0\"; dieses Programm "
                                           "braucht die Version 1.0.0. Sie wird nicht verändert.");
    QVERIFY2(run.err.contains(refusal), qPrintable(run.err));
    QVERIFY(!QFile::exists(install.path(QStringLiteral("DATA/Datenbank.ini"))));
    // the program does not start on it either, and adds nothing
    {
        DbConnection db(older);
        db.exec(QStringLiteral("DROP TABLE db11_ImportUploads"));
    }
    QVERIFY(DbLocation::writeServer(install.path(QStringLiteral("DATA")), older).ok());
    {
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Stopped);
        QVERIFY(!install.dialogs.shown.isEmpty());
        QVERIFY2(install.dialogs.shown.first().text.contains(QStringLiteral("Ursache: ") + refusal),
                 qPrintable(install.dialogs.shown.first().text));
        DbConnection db(older);
        QVERIFY(!db.hasTable(QStringLiteral("db11_ImportUploads")));
    }
    QFile::remove(install.path(QStringLiteral("DATA/Datenbank.ini")));
    install.dialogs.clear();

    // part of the tables
    const QString partial = pg->newDatabase();
    {
        DbConnection db(partial);
        db.exec(QStringLiteral("CREATE TABLE db03_ArtikelScan (ID INTEGER)"));
    }
    run = runInitdb({QStringLiteral("--server"), partial, install.folder()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("nur einen Teil der Tabellen")), qPrintable(run.err));

    // no server
    run = runInitdb({QStringLiteral("--server"), QStringLiteral("postgresql://tarvolo@127.0.0.1:1/x"), install.folder()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Verbindung zum Datenbankserver 127.0.0.1:1/x fehlgeschlagen")),
             qPrintable(run.err));
    QVERIFY(!QFile::exists(install.path(QStringLiteral("DATA/Datenbank.ini"))));
}

// tarvolo-initdb and the program ask a login for the same rights, every one:
// both refuse a login that may only read or lacks one right.
void TestDatabase::loginRights_data()
{
    QTest::addColumn<QStringList>("grants"); // %1: the login
    QTest::addColumn<QString>("refusal");
    const QString all = QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1");
    QTest::newRow("everything") << QStringList{all} << QString();
    QTest::newRow("may only read") << QStringList{all, QStringLiteral("ALTER ROLE %1 SET default_transaction_read_only = on")}
                                   << QStringLiteral("nimmt für diese Anmeldung nur Lesezugriffe an");
    QTest::newRow("counter not writable") << QStringList{all, QStringLiteral("REVOKE UPDATE ON db09_tmp_Nummernkreise FROM %1")}
                                          << QStringLiteral("es fehlt das Recht UPDATE auf db09_tmp_Nummernkreise.");
    QTest::newRow("log not emptied, settings not changed")
        << QStringList{all, QStringLiteral("REVOKE DELETE ON db15_LogfileNubrel FROM %1"),
                       QStringLiteral("REVOKE UPDATE ON db07_Einstellungen FROM %1")}
        << QStringLiteral("es fehlt das Recht UPDATE auf db07_Einstellungen, DELETE auf db15_LogfileNubrel.");
    QTest::newRow("article counts and order journal not writable")
        << QStringList{all, QStringLiteral("REVOKE INSERT ON db12_ArtikelAnzahl FROM %1"),
                       QStringLiteral("REVOKE UPDATE ON db31_BestellZiele FROM %1")}
        << QStringLiteral("es fehlt das Recht INSERT auf db12_ArtikelAnzahl, UPDATE auf db31_BestellZiele.");
}

void TestDatabase::loginRights()
{
    QFETCH(QStringList, grants);
    QFETCH(QString, refusal);
    NEED_CLUSTER(pg);
    TestInstall install;
    QVERIFY(install.useServer());
    install.addSettingsRow();
    const QString owner = install.databaseTarget();
    const QString database = QUrl(owner).path().mid(1);
    const QString login = QStringLiteral("platz_%1").arg(database);
    {
        DbConnection db(owner);
        db.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(login));
        for (const QString &grant : grants)
            db.exec(grant.arg(login));
    }
    const QString uri = QStringLiteral("postgresql://%1@%2").arg(login, owner.section(QLatin1Char('@'), 1));
    const Tool run = runInitdb({QStringLiteral("--server"), uri, install.folder()});
    QCOMPARE(install.databaseTarget(), refusal.isEmpty() ? uri : owner);
    QVERIFY2(refusal.isEmpty() ? run.exitCode == 0 : run.exitCode == 1 && run.err.contains(refusal),
             qPrintable(run.err));

    QVERIFY(DbLocation::writeServer(install.path(QStringLiteral("DATA")), uri).ok());
    MainWindow window(install.context());
    const MainWindow::StartResult started = window.startUp();
    if (refusal.isEmpty()) {
        QVERIFY2(started != MainWindow::StartResult::Stopped, qPrintable(install.dialogs.texts().join(QLatin1Char('\n'))));
        return;
    }
    QCOMPARE(started, MainWindow::StartResult::Stopped);
    QVERIFY2(install.dialogs.shown.first().text.contains(refusal), qPrintable(install.dialogs.shown.first().text));
}

// --copy-local fills only an empty server database: rows there (a program
// that started on it) stop it before anything is copied; the seed rows of
// the set-up are replaced and named.
void TestDatabase::copyLocalOnlyIntoEmpty()
{
    NEED_CLUSTER(pg);
    TestInstall install;
    install.addSettingsRow({{QStringLiteral("KLogin"), QStringLiteral("4711")}});
    QVERIFY(ImportStep::Store(install.context(), {label(QStringLiteral("K-1"))}, std::nullopt, std::nullopt));

    // a server where a program already wrote its log
    const QString used = pg->newDatabase();
    QCOMPARE(runInitdb({QStringLiteral("--server"), used, install.folder()}).exitCode, 0);
    QFile::remove(install.path(QStringLiteral("DATA/Datenbank.ini")));
    {
        DbConnection db(used);
        db.insert(QStringLiteral("db15_LogfileNubrel"), {{QStringLiteral("Vorgang"), QStringLiteral("Start")}});
        db.insert(QStringLiteral("db15_LogfileNubrel"), {{QStringLiteral("Vorgang"), QStringLiteral("Start")}});
    }
    Tool run = runInitdb({QStringLiteral("--server"), used, QStringLiteral("--copy-local"), install.folder()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("enthält schon Zeilen (Protokolleinträge: 2)")), qPrintable(run.err));
    QVERIFY(!QFile::exists(install.path(QStringLiteral("DATA/Datenbank.ini"))));
    {
        DbConnection db(used);
        QCOMPARE(count(db, QStringLiteral("db07_Einstellungen")), 0);
        QCOMPARE(count(db, QStringLiteral("db03_ArtikelScan")), 0);
        QCOMPARE(count(db, QStringLiteral("db15_LogfileNubrel")), 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise")), QStringLiteral("0"));
    }

    // a server just set up: its counter and system record give way, and the output says so
    const QString fresh = pg->newDatabase();
    QCOMPARE(runInitdb({QStringLiteral("--server"), fresh, install.folder()}).exitCode, 0);
    run = runInitdb({QStringLiteral("--server"), fresh, QStringLiteral("--copy-local"), install.folder()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(!run.out.contains(QStringLiteral("nichts überschrieben")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("Dabei ersetzt (vom Einrichten auf dem Server):\n"
                                             "  Nummernkreis (letzte Scan-ID 0)\n"
                                             "  Systemdatensatz (Version 1.0.0)\n")),
             qPrintable(run.out));
    DbConnection db(fresh);
    QCOMPARE(db.scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise")), QStringLiteral("1"));
    QCOMPARE(count(db, QStringLiteral("db07_Einstellungen")), 1);
    QCOMPARE(count(db, QStringLiteral("db20_System")), 1);
}

void TestDatabase::copyLocalArrivesComplete()
{
    NEED_CLUSTER(pg);
    TestInstall install;
    install.addSettingsRow({{QStringLiteral("KLogin"), QStringLiteral("4711")},
                            {QStringLiteral("TXT_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")}});
    {
        auto local = install.db();
        for (int b = 0; b < 3; ++b) {
            const QList<ScanRecord> records{label(QStringLiteral("K-%1").arg(b)), label(QStringLiteral("L\u00e4nge-%1").arg(b))};
            QVERIFY(ImportStep::Store(install.context(), records, std::nullopt, std::nullopt));
        }
        install.context().WriteEventLog(QStringLiteral("Test"), QStringLiteral("PC"), QStringLiteral("Grüße; 'quoted'"),
                                        QStringLiteral("u"), QStringLiteral("1"));
        local->exec(QStringLiteral("UPDATE db20_System SET SupportCode = 'abc123'"));
    }
    const QString uri = pg->newDatabase();
    const Tool run = runInitdb({QStringLiteral("--server"), uri, QStringLiteral("--copy-local"), install.folder()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("Positionen: 6")), qPrintable(run.out));

    DbConnection local(install.databaseFile());
    DbConnection server(uri);
    for (const QString &table : Schema::tableNames())
        QCOMPARE(count(server, table), count(local, table));
    const auto sample = [](DbConnection &db, const QString &sql) {
        QStringList values;
        DbRows rows = db.query(sql);
        while (rows.next()) {
            QStringList row;
            for (int i = 0; i < rows.columnCount(); ++i)
                row << rows.value(i).toString();
            values << row.join(QLatin1Char('|'));
        }
        return values;
    };
    for (const char *sql : {"SELECT ID, ANR, ScanID, Benutzer, Datum, Status FROM db03_ArtikelScan ORDER BY ID",
                            "SELECT ID, Computername, KLogin, TXT_Verzeichnis, SetupStatus FROM db07_Einstellungen",
                            "SELECT ID, Vorgang, Bemerkung, Erfolg FROM db15_LogfileNubrel ORDER BY ID",
                            "SELECT ID, Wert FROM db09_tmp_Nummernkreise",
                            "SELECT ID, VDB, SupportCode, ApiLogin FROM db20_System"})
        QCOMPARE(sample(server, QString::fromLatin1(sql)), sample(local, QString::fromLatin1(sql)));
    // the server numbers the next position after the copied ones
    const qint64 next = server.insert(QStringLiteral("db03_ArtikelScan"), {{QStringLiteral("ANR"), QStringLiteral("X")}});
    QCOMPARE(next, local.scalar(QStringLiteral("SELECT MAX(ID) FROM db03_ArtikelScan")).toLongLong() + 1);

    // a server that holds positions is not copied into
    const Tool again = runInitdb({QStringLiteral("--server"), uri, QStringLiteral("--copy-local"), install.folder()});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("enthält schon Zeilen (Einstellungen: 1, Positionen: 7, ")),
             qPrintable(again.err));
    QCOMPARE(count(server, QStringLiteral("db03_ArtikelScan")), 7);
    QCOMPARE(count(server, QStringLiteral("db15_LogfileNubrel")), count(local, QStringLiteral("db15_LogfileNubrel")));
}

void TestDatabase::computersImportAtTheSameTime()
{
    NEED_CLUSTER(pg);
    TestInstall shared;
    QVERIFY(shared.useServer());
    const QString uri = shared.databaseTarget();
    constexpr int Rounds = 8;
    QList<QProcess *> computers;
    const QStringList names{QStringLiteral("PC-A"), QStringLiteral("PC-B")};
    for (int i = 0; i < names.size(); ++i) {
        auto *process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(ChildVariable, QStringLiteral("%1|%2|%3|%4")
                                              .arg(uri)
                                              .arg(Rounds)
                                              .arg(QStringLiteral("000000000000000%1").arg(i + 1))
                                              .arg(names[i]));
        environment.insert(QStringLiteral("TARVOLO_COMPUTER"), names[i]);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QCoreApplication::applicationFilePath(), {});
        computers << process;
    }
    for (QProcess *process : computers) {
        QVERIFY(process->waitForFinished(240000));
        QVERIFY2(process->exitCode() == 0, process->readAll().constData());
    }
    auto db = shared.db();
    QCOMPARE(count(*db, QStringLiteral("db03_ArtikelScan")), 2 * Rounds * 20);
    QCOMPARE(db->scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise")), QString::number(2 * Rounds));
    // one computer per batch, every label once in it
    DbRows batches = db->query(QStringLiteral("SELECT ScanID, COUNT(*) AS n, COUNT(DISTINCT ANR) AS labels, "
                                              "MIN(substr(ANR, 1, 4)) AS first, MAX(substr(ANR, 1, 4)) AS last "
                                              "FROM db03_ArtikelScan GROUP BY ScanID"));
    QMap<QString, int> perComputer;
    while (batches.next()) {
        QCOMPARE(batches.text(QStringLiteral("n")), QStringLiteral("20"));
        QCOMPARE(batches.text(QStringLiteral("labels")), QStringLiteral("20"));
        QCOMPARE(batches.text(QStringLiteral("first")), batches.text(QStringLiteral("last")));
        ++perComputer[batches.text(QStringLiteral("first"))];
    }
    QCOMPARE(perComputer.value(QStringLiteral("PC-A")), Rounds);
    QCOMPARE(perComputer.value(QStringLiteral("PC-B")), Rounds);
    // each computer its own settings row
    for (const QString &name : names)
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM db07_Einstellungen WHERE Computername = ?"), {name}),
                 QStringLiteral("1"));
}

void TestDatabase::serverLostDuringImport()
{
    NEED_CLUSTER(pg);
    TestInstall install;
    QVERIFY(install.useServer());
    Desk desk(install);
    Cs1504Emulator emulator(desk.link(), Cs1504Emulator::code39Labels(40, 12), {QStringLiteral("--baud"), QStringLiteral("9600")});
    QVERIFY2(emulator.started(), qPrintable(emulator.error()));
    // the server goes while the labels come from the scanner
    bool stopped = false;
    QTimer::singleShot(150, [&] { stopped = pg->stop(); });
    desk.read();
    QVERIFY(stopped);
    QVERIFY(pg->start());
    QCOMPARE(emulator.state(QStringLiteral("clears")), 0);
    QCOMPARE(emulator.state(QStringLiteral("barcodes")), 40);
    QVERIFY(!install.dialogs.shown.isEmpty());
    QCOMPARE(install.dialogs.shown.last().icon, Dialogs::Icon::Critical);
    auto db = install.db();
    QCOMPARE(count(*db, QStringLiteral("db03_ArtikelScan")), 0);

    // back again: the same labels are stored once and the scanner erased
    install.dialogs.clear();
    desk.read();
    QCOMPARE(count(*db, QStringLiteral("db03_ArtikelScan")), 40);
    QCOMPARE(emulator.state(QStringLiteral("clears")), 1);
}

// The faults a user of a server meets, made for real: the message names the
// cause in German and then gives the server's own words.
void TestDatabase::serverMessagesInGerman()
{
    NEED_CLUSTER(pg);
    const QString uri = pg->newDatabase();
    const QString name = QUrl(uri).path().mid(1);
    const ServerDeadline deadline(7000); // statements end after 6 s, locks after 3 s
    {
        DbConnection db(uri);
        Schema::create(db);
    }
    const auto failure = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const DbError &error) {
            return error.message();
        }
        return QString();
    };
    const auto expect = [](const QString &message, const QString &cause, const QString &serverWords) {
        QVERIFY2(message.startsWith(cause), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Meldung")) && message.contains(serverWords), qPrintable(message));
    };
    const QString insert = QStringLiteral("INSERT INTO db03_ArtikelScan (ANR) VALUES (?)");

    // another computer holds the batch counter
    {
        DbConnection holder(uri);
        DbTransaction held(holder);
        holder.queryForUpdate(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = ?"), {QStringLiteral("1")});
        DbConnection db(uri);
        expect(failure([&] {
                   DbTransaction transaction(db);
                   db.queryForUpdate(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = ?"),
                                     {QStringLiteral("1")});
               }),
               QStringLiteral("Zeitüberschreitung beim Sperren"), QStringLiteral("lock timeout"));
    }
    // a statement that takes too long
    expect(failure([&] { DbConnection(uri).scalar(QStringLiteral("SELECT pg_sleep(30)")); }),
           QStringLiteral("Zeitüberschreitung: der Datenbankserver hat die Anweisung abgebrochen"),
           QStringLiteral("statement timeout"));
    // a login without the right, and one that may only read
    {
        DbConnection admin(uri);
        admin.exec(QStringLiteral("CREATE ROLE gast_%1 LOGIN").arg(name));
        admin.exec(QStringLiteral("CREATE ROLE leser_%1 LOGIN").arg(name));
        admin.exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO leser_%1").arg(name));
        admin.exec(QStringLiteral("ALTER ROLE leser_%1 SET default_transaction_read_only = on").arg(name));
    }
    const QString at = uri.section(QLatin1Char('@'), 1);
    expect(failure([&] { DbConnection(QStringLiteral("postgresql://gast_%1@%2").arg(name, at)).exec(insert, {QStringLiteral("A")}); }),
           QStringLiteral("Die Anmeldung am Datenbankserver hat dafür keine Berechtigung."),
           QStringLiteral("permission denied"));
    expect(failure([&] { DbConnection(QStringLiteral("postgresql://leser_%1@%2").arg(name, at)).exec(insert, {QStringLiteral("A")}); }),
           QStringLiteral("Der Datenbankserver nimmt nur Lesezugriffe an."), QStringLiteral("read-only transaction"));
    // the connection is ended by the server
    {
        DbConnection db(uri);
        const QString pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()"));
        DbConnection(uri).scalar(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        const QString lost = failure([&] { db.scalar(QStringLiteral("SELECT 1")); });
        QVERIFY2(lost.startsWith(QStringLiteral("Die Verbindung zum Datenbankserver wurde vom Server beendet."))
                     || lost.startsWith(QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen.")),
                 qPrintable(lost));
        QVERIFY2(lost.contains(QStringLiteral("Meldung des Servers: ")), qPrintable(lost));
    }
    // and then works again
    QCOMPARE(DbConnection(uri).scalar(QStringLiteral("SELECT 1")), QStringLiteral("1"));
    // nobody listens
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    const QString refused = failure([&] { DbConnection db(QStringLiteral("postgresql://tarvolo@127.0.0.1:%1/x").arg(port)); });
    QVERIFY2(refused.contains(QStringLiteral("Der Datenbankserver nimmt keine Verbindung an"))
                 && refused.contains(QStringLiteral("Connection refused")),
             qPrintable(refused));

    // the server's disk is full
    QTemporaryDir disk;
    const auto mount = TestMount::smallDisk(disk.path(), 2 * 1024 * 1024);
    if (!mount)
        QSKIP("a small disk needs root");
    QVERIFY(pg->giveToServer(disk.path()));
    {
        DbConnection admin(uri);
        admin.exec(QStringLiteral("CREATE TABLESPACE klein_%1 LOCATION '%2'").arg(name, disk.path()));
        admin.exec(QStringLiteral("CREATE TABLE voll (Text VARCHAR(2000)) TABLESPACE klein_%1").arg(name));
    }
    DbConnection db(uri);
    const QString full = failure([&] {
        for (int i = 0; i < 2000; ++i)
            db.exec(QStringLiteral("INSERT INTO voll SELECT repeat(md5(random()::text), 30) FROM generate_series(1, 100)"));
    });
    expect(full, QStringLiteral("Der Datenträger des Datenbankservers ist voll."), QStringLiteral("No space left on device"));
    DbConnection admin(uri);
    admin.exec(QStringLiteral("DROP TABLE voll"));
    admin.exec(QStringLiteral("DROP TABLESPACE klein_%1").arg(name));
}

// A server that keeps its connections open but answers nothing (every
// process of it halted) ends a list action, an import and an export after the
// deadline with the message; nothing is half-stored, and all works again
// once the server answers.
void TestDatabase::pausedServer()
{
    NEED_CLUSTER(pg);
    TestInstall install;
    QVERIFY(install.useServer());
    const ServerDeadline deadline(3000);
    Desk desk(install, {{QStringLiteral("SetupExport"), QStringLiteral("1")},
                        {QStringLiteral("TXT_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
                        {QStringLiteral("TXT_Datei"), QStringLiteral("a.txt")},
                        {QStringLiteral("TXT_Trennzeichen"), QStringLiteral(";")},
                        {QStringLiteral("TXT_Modus"), QStringLiteral("0")},
                        {QStringLiteral("TXT_Start"), QStringLiteral("0")}});
    Cs1504Emulator emulator(desk.link(), Cs1504Emulator::code39Labels(20, 10), {QStringLiteral("--refill-on-clear")});
    QVERIFY2(emulator.started(), qPrintable(emulator.error()));
    desk.read();
    auto db = install.db();
    QCOMPARE(count(*db, QStringLiteral("db03_ArtikelScan")), 20);
    const QString article = db->scalar(QStringLiteral("SELECT MIN(ANR) FROM db03_ArtikelScan"));
    db.reset();
    const MainControls controls = ui(*desk.window);
    {
        const QSignalBlocker quiet(controls.chkTXT);
        controls.chkTXT->setChecked(true);
    }
    const QString file = install.path(QStringLiteral("EXPORT/a.txt"));
    const ReviewAnswers review; // the order is looked at and sent

    // each step while the server is halted: over within a bounded time, with
    // the message; meanwhile the program goes on and a window says what it
    // waits for
    const auto whilePaused = [&](const std::function<void()> &step) -> QString {
        install.dialogs.clear();
        if (!pg->pause(60))
            return QStringLiteral("the server could not be halted");
        QString waitShown = QStringLiteral("(the program did not go on while it waited)");
        QTimer::singleShot(1800, desk.window.get(), [&waitShown] { waitShown = WaitWindowText(); });
        QElapsedTimer clock;
        clock.start();
        step();
        const qint64 took = clock.elapsed();
        pg->resume();
        QTest::qWait(300); // the windows are idle again before the next action
        const QString shown = install.dialogs.texts().join(QStringLiteral("\n---\n"));
        if (took > 30000)
            return QStringLiteral("the step took %1 ms: %2").arg(took).arg(shown);
        if (!shown.contains(QStringLiteral("Sekunden geantwortet")))
            return QStringLiteral("no message of the server that does not answer: ") + shown;
        if (!waitShown.contains(DbLocation::describeServer(install.databaseTarget())))
            return QStringLiteral("no wait window naming the server: ") + waitShown;
        if (WaitWindowText() != QString())
            return QStringLiteral("the wait window stayed open");
        return QString();
    };
    QString fault = whilePaused([&] {
        controls.txtANR->setText(article);
        QTest::mouseClick(controls.cmdReadANR, Qt::LeftButton);
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    fault = whilePaused([&] { desk.read(); });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(emulator.state(QStringLiteral("clears")), 1);
    fault = whilePaused([&] { QTest::mouseClick(controls.cmdExport, Qt::LeftButton); });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(!QFile::exists(file));

    // answered again: a retry a second later works at once
    QTest::qWait(1000);
    db = install.db();
    QCOMPARE(count(*db, QStringLiteral("db03_ArtikelScan")), 20);
    QCOMPARE(db->scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise")), QStringLiteral("1"));
    install.dialogs.clear();
    controls.txtANR->setText(article);
    QTest::mouseClick(controls.cmdReadANR, Qt::LeftButton);
    QCOMPARE(controls.lvwCustomer->model()->rowCount(), 1);
    desk.read();
    QCOMPARE(count(*db, QStringLiteral("db03_ArtikelScan")), 40);
    QCOMPARE(emulator.state(QStringLiteral("clears")), 2);
    QTest::mouseClick(controls.cmdExport, Qt::LeftButton);
    QVERIFY2(QFile::exists(file), qPrintable(install.dialogs.texts().join(QLatin1Char('\n'))));
}

// Whoever does not want to wait for the server that long stops the wait:
// the step ends at once with its message, and the list works once the server
// answers again.
void TestDatabase::stopWaitingForTheServer()
{
    NEED_CLUSTER(pg);
    TestInstall install;
    QVERIFY(install.useServer());
    const ServerDeadline deadline(20000);
    Desk desk(install);
    const MainControls controls = ui(*desk.window);
    install.dialogs.clear();
    QVERIFY(pg->pause(60));
    auto resume = qScopeGuard([&] { pg->resume(); });
    QString waitShown;
    QTimer::singleShot(1500, desk.window.get(), [&waitShown] {
        waitShown = WaitWindowText();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *stop = window->findChild<QPushButton *>(QStringLiteral("cmdNichtWarten")); stop && stop->isVisible())
                stop->click();
        }
    });
    QElapsedTimer clock;
    clock.start();
    controls.txtANR->setText(QStringLiteral("AB12"));
    QTest::mouseClick(controls.cmdReadANR, Qt::LeftButton);
    const qint64 took = clock.elapsed();
    resume.dismiss();
    pg->resume();
    QVERIFY2(waitShown.contains(QStringLiteral("spätestens in")), qPrintable(waitShown));
    QVERIFY2(took < 15000, qPrintable(QString::number(took)));
    const QString shown = install.dialogs.texts().join(QLatin1Char('\n'));
    QVERIFY2(shown.contains(QStringLiteral("Das Warten auf den Datenbankserver %1 wurde abgebrochen")
                                .arg(DbLocation::describeServer(install.databaseTarget()))),
             qPrintable(shown));
    QCOMPARE(WaitWindowText(), QString());

    // a second after the server answers again, the list works
    QTest::qWait(1000);
    install.dialogs.clear();
    QTest::mouseClick(controls.cmdShowAll, Qt::LeftButton);
    QVERIFY2(install.dialogs.texts().isEmpty(), qPrintable(install.dialogs.texts().join(QLatin1Char('\n'))));
}

// Another program holds the local file locked: a step that must write waits
// with the wait window, which names the file and the lock and counts down;
// "Nicht länger warten" ends the step at once with the German message,
// nothing is half-stored, and the same step works once the lock is gone.
void TestDatabase::lockedLocalFile()
{
    TestInstall install;
    Desk desk(install);
    Cs1504Emulator emulator(desk.link(), Cs1504Emulator::code39Labels(5, 10));
    QVERIFY2(emulator.started(), qPrintable(emulator.error()));
    const MainControls controls = ui(*desk.window);
    const QString shownFile = QDir::toNativeSeparators(install.databaseFile());

    const auto whileLocked = [&](const std::function<void()> &step) -> QString {
        QProcess holder;
        holder.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                     "c.execute('BEGIN EXCLUSIVE')\n"
                                     "print('gesperrt', flush=True)\n"
                                     "sys.stdin.read()\n"),
                      install.databaseFile()});
        if (!holder.waitForReadyRead(20000) || holder.readAllStandardOutput().trimmed() != "gesperrt")
            return QStringLiteral("python3 cannot lock the database file");
        install.dialogs.clear();
        // whoever waits reads the window, then does not want to wait longer
        QString waitShown = QStringLiteral("(no wait window)");
        QTimer looking;
        QObject::connect(&looking, &QTimer::timeout, desk.window.get(), [&waitShown, &looking] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *stop = window->findChild<QPushButton *>(QStringLiteral("cmdNichtWarten"));
                if (!stop || !stop->isVisible() || !stop->isEnabled())
                    continue;
                waitShown = WaitWindowText();
                looking.stop();
                keepScreenshot(window, QStringLiteral("frmWarten-gesperrt"));
                stop->click();
            }
        });
        looking.start(100);
        QElapsedTimer clock;
        clock.start();
        step();
        const qint64 took = clock.elapsed();
        holder.closeWriteChannel();
        holder.waitForFinished(20000);
        QTest::qWait(300); // the windows are idle again before the next action
        const QString shown = install.dialogs.texts().join(QStringLiteral("\n---\n"));
        if (took > 15000)
            return QStringLiteral("the step took %1 ms").arg(took);
        if (!waitShown.contains(shownFile) || !waitShown.contains(QStringLiteral("ein anderes Programm hält die Datenbank gesperrt"))
            || !waitShown.contains(QStringLiteral("spätestens in")))
            return QStringLiteral("the wait window did not name the file and the lock: ") + waitShown;
        if (!shown.contains(QStringLiteral("Das Warten auf die Datenbank \"%1\" wurde abgebrochen").arg(shownFile)))
            return QStringLiteral("no message of the ended wait: ") + shown;
        if (WaitWindowText() != QString())
            return QStringLiteral("the wait window stayed open");
        return QString();
    };

    QString fault = whileLocked([&] { desk.read(); });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(count(*install.db(), QStringLiteral("db03_ArtikelScan")), 0);
    QCOMPARE(emulator.state(QStringLiteral("clears")), 0);
    fault = whileLocked([&] { controls.chkTXT->click(); });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // the lock is gone: the same steps work at once
    install.dialogs.clear();
    desk.read();
    QCOMPARE(count(*install.db(), QStringLiteral("db03_ArtikelScan")), 5);
    QCOMPARE(emulator.state(QStringLiteral("clears")), 1);
}

// Forwards a loopback TCP port to the test server's socket, on a thread of
// its own; after the first COMMIT that passes it, that connection's answers
// are held back, as by a network that fails at the worst moment.
class CommitSwallower : public QObject
{
public:
    explicit CommitSwallower(QString socketFile) : m_socketFile(std::move(socketFile))
    {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(this, [this] {
            m_server = new QTcpServer(this);
            m_server->listen(QHostAddress::LocalHost);
            connect(m_server, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket *client = m_server->nextPendingConnection())
                    forward(client);
            });
            m_port = m_server->serverPort();
        }, Qt::BlockingQueuedConnection);
    }
    ~CommitSwallower() override
    {
        QMetaObject::invokeMethod(this, [this] { delete m_server; m_server = nullptr; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }
    bool swallowed() const { return m_swallowed; }

private:
    void forward(QTcpSocket *client)
    {
        auto *server = new QLocalSocket(client);
        auto holding = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::readyRead, server, [this, client, server, holding] {
            const QByteArray bytes = client->readAll();
            server->write(bytes);
            if (!m_swallowed && bytes.contains(QByteArrayLiteral("COMMIT\0"))) {
                m_swallowed = true;
                *holding = true;
            }
        });
        connect(server, &QLocalSocket::readyRead, client, [client, server, holding] {
            const QByteArray bytes = server->readAll();
            if (!*holding)
                client->write(bytes);
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(server, &QLocalSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        server->connectToServer(m_socketFile);
    }

    QString m_socketFile;
    QThread m_thread;
    QTcpServer *m_server = nullptr;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_swallowed{false};
};

// The answer to an import's COMMIT does not come: the program does not say
// nothing was stored, it looks the batch up by its upload record on a new
// connection, finds it stored, and erases the scanner as after any import.
void TestDatabase::commitAnswerHeldBack()
{
    NEED_CLUSTER(pg);
    TestInstall install;
    QVERIFY(install.useServer());
    const QString target = install.databaseTarget();
    const QString database = QUrl(target).path().mid(1);
    CommitSwallower proxy(pg->socketFile());
    QVERIFY(proxy.port() > 0);
    QVERIFY(DbLocation::writeServer(install.path(QStringLiteral("DATA")),
                                    QStringLiteral("postgresql://tarvolo@127.0.0.1:%1/%2?sslmode=disable")
                                        .arg(proxy.port())
                                        .arg(database))
                .ok());
    const ServerDeadline deadline(3000);
    Desk desk(install);
    Cs1504Emulator emulator(desk.link(), Cs1504Emulator::code39Labels(12, 10));
    QVERIFY2(emulator.started(), qPrintable(emulator.error()));
    install.dialogs.clear();
    desk.read();
    QVERIFY(proxy.swallowed());
    const QString shown = install.dialogs.texts().join(QLatin1Char('\n'));
    QVERIFY2(!shown.contains(QStringLiteral("nicht gespeichert")), qPrintable(shown));
    DbConnection direct(target);
    QCOMPARE(count(direct, QStringLiteral("db03_ArtikelScan")), 12);
    QCOMPARE(emulator.state(QStringLiteral("clears")), 1);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(qPrintable(ChildVariable)))
        return importChild();
    if (qEnvironmentVariableIsSet(qPrintable(StoreChildVariable)))
        return storeChild();
    TestDatabase test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database.moc"
