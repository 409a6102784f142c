// The order of one export run: its lines read once and written into every
// target, reviewed before anything is written, kept in the order journal with
// what became of each target, and never sent to the shop twice unasked.

#include "ExportFixture.h"
#include "MainControls.h"
#include "ReviewAnswers.h"
#include "ShopSim.h"
#include "TestMain.h"
#include "TestPaths.h"

#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "core/export/ExportRun.h"
#include "core/export/ExportWindows.h"
#include "core/export/OrderJournal.h"
#include "core/export/OrderReview.h"
#include "ui/export/OrderReviewWindow.h"
#include "ui/export/OrdersWindow.h"
#include "core/export/PrintedOrderTarget.h"
#include "core/export/WebShopTarget.h"
#include "core/scanner/Cs1504Driver.h"
#include "core/settings/ComputerSettings.h"
#include "ui/shell/MainWindow.h"
#include "core/shop/ArticleCache.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QApplication>
#include <QtTest>

namespace {

quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // what the reader says about a file it cannot read shows in the comparison
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return QStringLiteral("<%1 did not finish>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The settings of an order into every target: files of fixed names, the
// print without preview, no browser.
DbValues everyTarget()
{
    return {{QStringLiteral("TXT_Datei"), QStringLiteral("o.txt")},   {QStringLiteral("TXT_Modus"), QStringLiteral("1")},
            {QStringLiteral("XLS_Datei"), QStringLiteral("o.xlsx")},  {QStringLiteral("XLS_Modus"), QStringLiteral("1")},
            {QStringLiteral("MDB_Datei"), QStringLiteral("o.mdb")},   {QStringLiteral("MDB_Modus"), QStringLiteral("1")},
            {QStringLiteral("PRN_Vorschau"), QStringLiteral("1")},    {QStringLiteral("XML_Browser"), QStringLiteral("1")}};
}

// The workbook and Access templates the build made, into INSTALL's DATA.
void copyTemplates(TestInstall &install)
{
    for (const char *name : {"Vorlage.xltx", "Vorlage.mdb"})
        QFile::copy(BuildPath(QStringLiteral("DATA/")) + QLatin1String(name),
                    install.path(QStringLiteral("DATA/") + QLatin1String(name)));
}

ExportRequest allTargets()
{
    ExportRequest request;
    request.TXT = request.XLS = request.PRN = request.MDB = request.XML = true;
    return request;
}

// The lines each target holds, read by programs we did not write:
// "ANR|ScanID|Pakete" (the text file has no quantity: "ANR|ScanID"; the
// printed order no batch per line: "ANR|Pakete").
struct Written
{
    QStringList text, workbook, access, printed, shop;
};

Written readTargets(ExportFixture &fixture, const ShopSim &shop)
{
    Written written;
    const QString folder = fixture.install.path(QStringLiteral("EXPORT/"));
    QFile text(folder + QStringLiteral("o.txt"));
    if (text.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = text.readAll().split('\n');
        for (const QByteArray &line : lines.mid(1)) {
            const QStringList fields = QString::fromLatin1(line.trimmed()).remove(QLatin1Char('"')).split(QLatin1Char(';'));
            if (fields.size() == 5)
                written.text << fields[1] + QLatin1Char('|') + fields[2];
        }
    }
    const QString sheet = run(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import sys, openpyxl\n"
                                              "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                              "for r in ws.iter_rows(min_row=2, values_only=True):\n"
                                              "    if r[0] is not None: print('%s|%s|%s' % (r[0], r[2], r[1]))\n"),
                               folder + QStringLiteral("o.xlsx")});
    written.workbook = sheet.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString access = run(QStringLiteral("mdb-export"), {QStringLiteral("-H"), QStringLiteral("-Q"),
                                                             QStringLiteral("-d"), QStringLiteral("|"),
                                                             folder + QStringLiteral("o.mdb"),
                                                             QStringLiteral("Tarvolo_ArtikelScan")});
    for (const QString &line : access.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('|')); // ANR, Benutzer, ScanID, Pakete, Datum
        if (fields.size() >= 4)
            written.access << fields[0] + QLatin1Char('|') + fields[2] + QLatin1Char('|') + fields[3];
    }
    const QString printed = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"),
                                                              fixture.install.path(QStringLiteral("o.pdf")),
                                                              QStringLiteral("-")});
    bool body = false;
    for (const QString &line : printed.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Artikel-Nr.")))
            body = true;
        else if (line.contains(QLatin1String("Ende des Dokuments")))
            body = false;
        else if (body && line.contains(QLatin1Char('|')))
            written.printed << line.section(QLatin1Char('|'), 0, 0).trimmed() + QLatin1Char('|')
                                   + line.section(QLatin1Char('|'), 1).trimmed();
    }
    const QList<QJsonObject> requests = shop.requests();
    if (!requests.isEmpty()) {
        for (const QJsonValue &item : requests.last().value(QStringLiteral("items")).toArray()) {
            const QJsonObject values = item.toObject();
            written.shop << QStringList{values.value(QStringLiteral("ANR")).toString(),
                                        values.value(QStringLiteral("ScanID")).toString(),
                                        values.value(QStringLiteral("M")).toString()}
                                .join(QLatin1Char('|'));
        }
    }
    return written;
}

// The windows of a run in a test: PDF files for the printer, no preview,
// no wait window, and a review answered by REVIEW.
class TestWindows : public ExportWindows
{
public:
    std::function<bool(OrderReview &)> review = [](OrderReview &) { return true; };
    int reviews = 0;

    std::unique_ptr<PageDevice> printer(const QString &) override { return nullptr; }
    bool preview(PageDevice &, QWidget *, const Paint &) override { return false; }
    Result<std::shared_ptr<void>> waitForShop(const QString &, QWidget *) override
    {
        return std::shared_ptr<void>();
    }
    bool reviewOrder(OrderReview &order, QWidget *) override
    {
        ++reviews;
        return review(order);
    }
};

// Targets as the program makes them, the printed order into PDF; BEFORE runs
// before each is made (the moment another computer stores positions).
std::function<std::unique_ptr<ExportTarget>(const QString &)> targets(const QString &pdf,
                                                                        std::function<void(const QString &)> before = {},
                                                                        std::chrono::milliseconds shopTimeout = std::chrono::seconds(30))
{
    return [pdf, before, shopTimeout](const QString &key) -> std::unique_ptr<ExportTarget> {
        if (before)
            before(key);
        if (key == QLatin1String("PRN")) {
            auto target = std::make_unique<PrintedOrderTarget>();
            target->makePrinter = [pdf](const QString &) { return std::make_unique<PdfPageDevice>(pdf); };
            return target;
        }
        if (key == QLatin1String("XML")) {
            auto target = std::make_unique<WebShopTarget>();
            target->timeout = shopTimeout;
            return target;
        }
        return CreateExportTarget(key);
    };
}

// "Ziel|Status|Code" of every target of every order, oldest order first.
QStringList journal(TestInstall &install)
{
    QStringList rows;
    auto db = install.db();
    DbRows found = db->query(QStringLiteral("SELECT BestellID, Ziel, Status, Code FROM db31_BestellZiele ORDER BY BestellID, ID"));
    while (found.next())
        rows << QStringList{found.text(QStringLiteral("Ziel")), found.text(QStringLiteral("Status")),
                            found.text(QStringLiteral("Code"))}
                    .join(QLatin1Char('|'));
    return rows;
}

const QString day = QStringLiteral("16.02.2008 08:00:00");

} // namespace

class OrderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyTargetWritesTheSameLines_data();
    void everyTargetWritesTheSameLines();
    void shopOutcomeInJournal_data();
    void shopOutcomeInJournal();
    void journalThatFailsStopsTheRun_data();
    void journalThatFailsStopsTheRun();
    void journalKeepsLinesAsTheyWere_data();
    void journalKeepsLinesAsTheyWere();
    void batchOrderedBeforeIsAsked_data();
    void batchOrderedBeforeIsAsked();
    void reviewStartsWithWhatIsNotOrdered_data();
    void reviewStartsWithWhatIsNotOrdered();
    void nothingToOrder();
    void orderAgainWithoutLines();
    void noMeansFilesStillCome_data();
    void noMeansFilesStillCome();
    void whereTheFilesWent();
    void textFileQuantities_data();
    void textFileQuantities();
    void twoComputersAtOnce_data();
    void twoComputersAtOnce();
    void cancelledPrintIsNotDone();
    void reviewWindow();
    void packagesTypedInTheCell_data();
    void packagesTypedInTheCell();
    void ordersWindow();
};

void OrderTest::everyTargetWritesTheSameLines_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("reviewed");
    QTest::newRow("SQLite, other computers importing") << false << false;
    QTest::newRow("PostgreSQL, other computers importing") << true << false;
    QTest::newRow("SQLite, quantities of the review") << false << true;
    QTest::newRow("PostgreSQL, quantities of the review") << true << true;
}

// While the run goes from target to target another computer stores new
// positions: every target still writes the lines the run read, and the
// quantities chosen in the review arrive in all five.
void OrderTest::everyTargetWritesTheSameLines()
{
    QFETCH(bool, reviewed);
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    copyTemplates(fixture.install);
    fixture.addExportSettings(everyTarget());
    fixture.addScans({"A1|20|u|" + day, "A1|20|u|" + day, "B2|20|u|" + day, "C3|20|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start(), qPrintable(shop.error()));
    shop.useIn(fixture.install);

    ExportRun run(fixture.context());
    int stored = 0;
    run.createTarget = targets(fixture.install.path(QStringLiteral("o.pdf")), [&](const QString &key) {
        // another connection, as another computer: more of A1, and a new article
        fixture.addScans({"A1|20|u|" + day, QStringLiteral("N%1|20|u|").arg(key) + day});
        ++stored;
    });
    TestWindows windows;
    windows.review = [reviewed](OrderReview &review) {
        if (reviewed) {
            review.lines[0].packages = 12; // A1, scanned twice
            review.lines[1].packages = 0;  // B2 left out
        }
        return true;
    };
    run.windows = &windows;
    QVERIFY(run.run(allTargets()));
    QCOMPARE(stored, 5);
    QCOMPARE(windows.reviews, 1);

    const QStringList lines = reviewed ? QStringList{"A1|20|12", "C3|20|1"} : QStringList{"A1|20|2", "B2|20|1", "C3|20|1"};
    const Written written = readTargets(fixture, shop);
    QStringList withoutCount, withoutBatch;
    for (const QString &line : lines) {
        withoutCount << line.section(QLatin1Char('|'), 0, 1);
        withoutBatch << line.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') + line.section(QLatin1Char('|'), 2);
    }
    QCOMPARE(written.text, withoutCount);
    QCOMPARE(written.workbook, lines);
    QCOMPARE(written.access, lines);
    QCOMPARE(written.printed, withoutBatch);
    QCOMPARE(written.shop, lines);

    // the journal keeps what was scanned beside what was ordered
    auto db = fixture.install.db();
    const QList<OrderLine> kept = OrderJournal::Lines(*db, 1);
    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept[0].scanned, 2);
    QCOMPARE(kept[0].packages, reviewed ? 12 : 2);
    QCOMPARE(kept[1].packages, reviewed ? 0 : 1);
    QCOMPARE(db->scalar(QStringLiteral("SELECT Geaendert FROM db30_Bestellungen WHERE ID = 1")),
             reviewed ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(journal(fixture.install), (QStringList{"TXT|geschrieben|", "XLS|geschrieben|", "PRN|gedruckt|",
                                                    "MDB|geschrieben|", "XML|übertragen|101"}));
    QCOMPARE(db->scalar(QStringLiteral("SELECT Dateien FROM db31_BestellZiele WHERE Ziel = 'TXT'")),
             QDir::toNativeSeparators(fixture.install.path(QStringLiteral("EXPORT/o.txt"))));
}

void OrderTest::shopOutcomeInJournal_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("shop");    // options of tarvolo-shopsim; "down": no shop at all
    QTest::addColumn<QString>("state");       // the journal's state of the shop order
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("received");        // orders the shop recorded
    QTest::addColumn<QString>("told");        // the start of the one message; empty: none
    QTest::addColumn<QString>("logged");      // the start of the order's event log entry

    const QString unknown = QStringLiteral("Ob die Bestellung beim Webshop angekommen ist, ist unbekannt (");
    const QString logUnknown = QStringLiteral("Ergebnis der Bestellung unbekannt [err-K021]: ") + unknown;
    const QString notSent = QStringLiteral("Die Bestellung wurde nicht an den Webshop übertragen. [#err-K002]\r\n\r\n"
                                           "Internet-Fehler: Die Verbindung zum Webshop wurde abgelehnt.");
    for (const bool server : {false, true}) {
        const auto row = [server](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", server ? "PostgreSQL" : "SQLite", name) << server;
        };
        row("taken") << QStringList{} << "übertragen" << "101" << 1 << ""
                     << "Bestellung an den Webshop übertragen (Code 101)";
        row("refused") << QStringList{"--refuse"} << "abgelehnt" << "" << 1
                       << "Der Webshop hat die Bestellung abgelehnt.\r\n\r\n<DATA><result>error</result>"
                       << "Bestellung abgelehnt: <DATA><result>error</result>";
        row("down") << QStringList{"down"} << "nicht übertragen" << "" << 0 << notSent
                    << "Bestellung nicht übertragen XML[err-K002]: Die Verbindung zum Webshop wurde abgelehnt.";
        row("answer after the time-out")
            << QStringList{"--delay", "8000"} << "unbekannt" << "" << 1
            << unknown + "Zeitüberschreitung: Der Webshop hat nicht innerhalb von 1,5 Sekunden geantwortet)" << logUnknown;
        row("status 500") << QStringList{"--status", "500"} << "unbekannt" << "" << 1
                          << unknown + "Der Webshop antwortete mit dem HTTP-Status 500 Error" << logUnknown;
        row("connection lost") << QStringList{"--drop"} << "unbekannt" << "" << 1
                               << unknown + "Der Webshop hat die Verbindung vorzeitig geschlossen)" << logUnknown;
        row("garbage") << QStringList{"--garbage"} << "unbekannt" << "" << 1
                       << unknown + "Die Antwort des Webshops ist unlesbar)" << logUnknown;
    }
}

// Whatever the shop does, the journal holds what became of the order, the
// one message and the event log say the same, and an order that may have
// arrived is never called "nicht übertragen".
void OrderTest::shopOutcomeInJournal()
{
    QFETCH(QStringList, shop);
    QFETCH(QString, state);
    QFETCH(QString, code);
    QFETCH(int, received);
    QFETCH(QString, told);
    QFETCH(QString, logged);

    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    fixture.addExportSettings(everyTarget());
    fixture.addScans({"A1|20|u|" + day});
    ShopSim server;
    const bool down = shop == QStringList{QStringLiteral("down")};
    QVERIFY2(server.start({}, down ? QStringList{} : shop), qPrintable(server.error()));
    server.useIn(fixture.install);
    if (down)
        fixture.install.db()->exec(QStringLiteral("UPDATE db20_System SET ShopApiUrl = ? WHERE ID = '1'"),
                                   {QStringLiteral("http://127.0.0.1:%1/_global/api/send.asp").arg(closedPort())});

    ExportRun run(fixture.context());
    // before the request leaves, the journal holds it as being sent
    QString whileSending;
    run.createTarget = targets(QString(), [&](const QString &) { whileSending = journal(fixture.install).value(0); },
                               std::chrono::milliseconds(1500));
    ExportRequest request;
    request.XML = true;
    QVERIFY(run.run(request));

    QCOMPARE(whileSending, QStringLiteral("XML|wird gesendet|"));
    QCOMPARE(journal(fixture.install), (QStringList{QStringLiteral("XML|%1|%2").arg(state, code)}));
    QCOMPARE(server.requests().size(), received);
    const QStringList texts = fixture.dialogs().texts();
    QCOMPARE(texts.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty())
        QVERIFY2(texts.first().startsWith(told), qPrintable(texts.first()));
    if (state == QLatin1String("unbekannt")) {
        QVERIFY2(!texts.first().contains(QStringLiteral("nicht übertragen")), qPrintable(texts.first()));
        QVERIFY2(texts.first().endsWith(QStringLiteral("). Bitte prüfen Sie im Webshop, bevor Sie noch einmal senden.")),
                 qPrintable(texts.first()));
    }
    // the order's own entry, under the export to the shop; the message word for word where there is one
    QStringList entries;
    for (const QString &entry : fixture.logEntries()) {
        if (entry.startsWith(QLatin1String("ImportScan_ExportXML|")))
            entries << entry.section(QLatin1Char('|'), 2, -2);
    }
    QCOMPARE(entries.size(), 1);
    QVERIFY2(entries.first().startsWith(logged), qPrintable(entries.first()));
    if (state == QLatin1String("unbekannt")) {
        QCOMPARE(entries.first(), QString::fromLatin1(WebShopTarget::UnknownLogPrefix) + texts.first());
        // no entry calls it an order that was not sent
        for (const QString &entry : fixture.logEntries())
            QVERIFY2(!entry.contains(QLatin1String("K002")), qPrintable(entry));
    }
}

void OrderTest::journalThatFailsStopsTheRun_data() { EngineRows(); }

// A journal that cannot be written: nothing is written and nothing is sent,
// and the user reads the database's message.
void OrderTest::journalThatFailsStopsTheRun()
{
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    fixture.addExportSettings(everyTarget());
    fixture.addScans({"A1|20|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start(), qPrintable(shop.error()));
    shop.useIn(fixture.install);
    copyTemplates(fixture.install);
    fixture.install.db()->exec(QStringLiteral("DROP TABLE db32_BestellImporte"));

    ExportRun run(fixture.context());
    run.createTarget = targets(fixture.install.path(QStringLiteral("o.pdf")));
    const Outcome done = run.run(allTargets());
    QVERIFY(!done);
    QVERIFY2(done.failure().message.contains(QLatin1String("Es wurde keine Datei geschrieben.")),
             qPrintable(done.failure().message));
    QVERIFY(done.failure().message.contains(QStringLiteral("Die Bestellung wurde nicht an den Webshop übertragen.")));
    QVERIFY2(done.failure().cause.contains(QLatin1String("db32_BestellImporte"), Qt::CaseInsensitive),
             qPrintable(done.failure().cause));
    QCOMPARE(shop.requests().size(), 0);
    QVERIFY(QDir(fixture.install.path(QStringLiteral("EXPORT"))).isEmpty());
    QVERIFY(!QFile::exists(fixture.install.path(QStringLiteral("o.pdf"))));
    QCOMPARE(fixture.install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db30_Bestellungen")), QStringLiteral("0"));
}

void OrderTest::journalKeepsLinesAsTheyWere_data() { EngineRows(); }

// The lines kept in the journal come back as they went in: values with the
// characters the journal marks its fields with, values like the line before
// (kept short), empty ones, and the lines of a large order.
void OrderTest::journalKeepsLinesAsTheyWere()
{
    TestInstall install;
    ON_ENGINE(install);
    const QList<OrderLine> lines = {
        {QStringLiteral("A\\="), QStringLiteral("20"), QStringLiteral("u"), QStringLiteral("16.02.2008"), 2, 2},
        {QStringLiteral("A\\="), QStringLiteral("20"), QStringLiteral("u"), QStringLiteral("16.02.2008"), 1, 0},
        {QStringLiteral("\\="), QStringLiteral("21"), QStringLiteral("\\="), QStringLiteral("16.02.2008"), 1, 9999},
        {QStringLiteral("B\tC\r\nD\\"), QStringLiteral("21"), QString(), QString(), 3, 3},
        {QStringLiteral("B\tC\r\nD\\"), QStringLiteral("="), QString(), QStringLiteral("\\"), 1, 1},
        {QString(), QStringLiteral("="), QStringLiteral("u"), QStringLiteral("\\"), 1, 1}};
    auto db = install.db();
    const OrderJournal::Begun begun = OrderJournal::Begin(
        *db, {QDateTime(QDate(2008, 2, 16), QTime(9, 15)), QStringLiteral("PC"), QStringLiteral("u"),
              QStringLiteral("alle"), {QStringLiteral("TXT")}, lines, 0},
        {});
    QVERIFY(begun.order != 0);
    QCOMPARE(OrderJournal::Lines(*db, begun.order), lines);

    // a large order (kept compressed) comes back the same
    QList<OrderLine> many;
    for (int n = 0; n < 6000; ++n)
        many.append({QStringLiteral("0933-%1\\ä").arg(n), QString::number(20 + n % 7), QStringLiteral("lager"),
                     QStringLiteral("16.02.2008"), 1 + n % 3, n % 10000});
    many.append(lines);
    const OrderJournal::Begun large = OrderJournal::Begin(
        *db, {QDateTime(QDate(2008, 2, 16), QTime(9, 16)), QStringLiteral("PC"), QStringLiteral("u"),
              QStringLiteral("alle"), {QStringLiteral("TXT")}, many, 0},
        {});
    QCOMPARE(OrderJournal::Lines(*db, large.order), many);
}

void OrderTest::batchOrderedBeforeIsAsked_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("again");
    QTest::newRow("SQLite, Nein") << false << false;
    QTest::newRow("SQLite, Ja") << false << true;
    QTest::newRow("PostgreSQL, Nein") << true << false;
    QTest::newRow("PostgreSQL, Ja") << true << true;
}

// "Export durchführen" a second time on a batch the shop has: the batch is
// named, and a second order goes out only when the user says "Ja".
void OrderTest::batchOrderedBeforeIsAsked()
{
    QFETCH(bool, again);
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    fixture.addExportSettings(everyTarget());
    fixture.addScans({"A1|20|u|" + day, "B2|21|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start(), qPrintable(shop.error()));
    shop.useIn(fixture.install);

    ExportRequest request;
    request.XML = true;
    request.batch = qint64(20);
    QVERIFY(ExportRun(fixture.context()).run(request));
    // the text file alone asks nothing
    ExportRequest text = request;
    text.XML = false;
    text.TXT = true;
    QVERIFY(ExportRun(fixture.context()).run(text));
    fixture.dialogs().clear();

    // the review names the batch ordered before and leaves it out; the
    // question comes only once the user types a number into its line
    ExportRun second(fixture.context());
    TestWindows windows;
    QString marked;
    int startedWith = -1;
    windows.review = [&](OrderReview &review) {
        marked = review.mark(review.lines.value(0));
        startedWith = review.lines.value(0).packages;
        review.lines[0].packages = 1;
        return true;
    };
    second.windows = &windows;
    fixture.dialogs().answers = {again};
    QVERIFY(second.run(request));

    const QString question = QStringLiteral("Import-Nr. 20 wurde am 16.02.2008 um 09:15 von %1 bestellt (Code 101). "
                                            "Trotzdem noch einmal bestellen?")
                                 .arg(LocalComputerName());
    QCOMPARE(marked, QStringLiteral("bereits bestellt am 16.02.2008 (Code 101)"));
    QCOMPARE(startedWith, 0);
    // "Nein" is told: nothing else was ticked, so nothing happens
    QCOMPARE(fixture.dialogs().shown.size(), again ? 1 : 2);
    QVERIFY(fixture.dialogs().shown[0].question);
    QCOMPARE(fixture.dialogs().shown[0].text, question);
    if (!again)
        QCOMPARE(fixture.dialogs().shown[1].text,
                 QStringLiteral("Nicht an den Webshop gesendet: Import-Nr. 20 wurde am 16.02.2008 um 09:15 von %1 "
                                "bestellt (Code 101).")
                     .arg(LocalComputerName()));
    QCOMPARE(shop.requests().size(), again ? 2 : 1);
    QCOMPARE(journal(fixture.install).filter(QStringLiteral("XML|")),
             (again ? QStringList{"XML|übertragen|101", "XML|übertragen|102"} : QStringList{"XML|übertragen|101"}));

    // batch 21 was never ordered: nothing to ask
    fixture.dialogs().clear();
    request.batch = qint64(21);
    QVERIFY(ExportRun(fixture.context()).run(request));
    QCOMPARE(fixture.dialogs().texts(), QStringList{});
    QCOMPARE(shop.requests().size(), again ? 3 : 2);
}

void OrderTest::reviewStartsWithWhatIsNotOrdered_data() { EngineRows(); }

// "alle" after a restart: the batch ordered yesterday and barcodes of other
// goods start at 0 Pakete with their hint, the rest as scanned; nothing is
// asked, and only what was ordered counts as ordered afterwards.
void OrderTest::reviewStartsWithWhatIsNotOrdered()
{
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    fixture.addExportSettings(everyTarget());
    fixture.addScans({"A1|20|u|" + day, "B2|20|u|" + day, "C3|21|u|" + day, "C3|21|u|" + day,
                      "4006381333931|21|u|" + day, "D4|22|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start(), qPrintable(shop.error()));
    shop.useIn(fixture.install);
    ExportRequest request;
    request.XML = true;
    request.batch = qint64(20);
    QVERIFY(ExportRun(fixture.context()).run(request)); // batch 20: Code 101

    struct Seen
    {
        QStringList lines; // "ANR|Pakete|Hinweis"
        QString total;
    };
    const auto review = [&](const std::function<void(OrderReview &)> &change) {
        Seen seen;
        ExportRun run(fixture.context());
        TestWindows windows;
        windows.review = [&](OrderReview &order) {
            for (const OrderLine &line : std::as_const(order.lines))
                seen.lines << QStringLiteral("%1|%2|%3").arg(line.ANR).arg(line.packages).arg(order.mark(line));
            seen.total = order.totalText();
            change(order);
            return true;
        };
        run.windows = &windows;
        ExportRequest all;
        all.XML = true;
        std::ignore = run.run(all);
        return seen;
    };

    // D4 is left out by the user as well
    Seen first = review([](OrderReview &order) { order.lines[4].packages = 0; });
    QCOMPARE(first.lines, (QStringList{"4006381333931|0|kein Lieferanten-Barcode",
                                       "A1|0|bereits bestellt am 16.02.2008 (Code 101)",
                                       "B2|0|bereits bestellt am 16.02.2008 (Code 101)", "C3|2|", "D4|1|"}));
    QCOMPARE(first.total, QStringLiteral("Zu bestellen: 2 Zeilen, 3 Pakete; weggelassen: 3 Zeilen "
                                         "(2 bereits bestellt, 1 kein Lieferanten-Barcode)"));
    QCOMPARE(fixture.dialogs().texts(), QStringList{}); // nothing asked
    QCOMPARE(shop.requests().size(), 2);
    QStringList sent;
    for (const QJsonValue &item : shop.requests().last().value(QStringLiteral("items")).toArray())
        sent << item.toObject().value(QStringLiteral("ANR")).toString();
    QCOMPARE(sent, QStringList{QStringLiteral("C3")});
    // the order names only the batch it ordered something of
    auto db = fixture.install.db();
    QCOMPARE(db->scalar(QStringLiteral("SELECT Importe FROM db30_Bestellungen WHERE ID = 2")), QStringLiteral("21"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM db32_BestellImporte WHERE BestellID = 2")),
             QStringLiteral("1"));

    // a journal of an earlier version named every batch of an order, also
    // the left-out one: it is still not taken for ordered
    db->exec(QStringLiteral("INSERT INTO db32_BestellImporte (BestellID, ScanID) VALUES (2, 22)"));
    fixture.dialogs().clear();
    const Seen second = review([](OrderReview &) {});
    QCOMPARE(second.lines, (QStringList{"4006381333931|0|kein Lieferanten-Barcode, bereits bestellt am 16.02.2008 (Code 102)",
                                        "A1|0|bereits bestellt am 16.02.2008 (Code 101)",
                                        "B2|0|bereits bestellt am 16.02.2008 (Code 101)",
                                        "C3|0|bereits bestellt am 16.02.2008 (Code 102)", "D4|1|"}));
    QCOMPARE(shop.requests().size(), 3);
    QCOMPARE(fixture.dialogs().texts(), QStringList{});
}

// A review whose every line is at 0: "Senden" says there is nothing to
// order and the window stays open; no empty order leaves.
void OrderTest::nothingToOrder()
{
    ExportFixture fixture;
    fixture.addExportSettings(everyTarget());
    fixture.addScans({"4006381333931|20|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start(), qPrintable(shop.error()));
    shop.useIn(fixture.install);
    MainWindow window(fixture.context());
    ui(window).chkXML->setChecked(true);
    window.show();
    QString total;
    bool stillOpen = false;
    {
        const ReviewAnswers answers([&](QDialog &review) {
            total = review.findChild<QLabel *>(QStringLiteral("labSumme"))->text();
            QTest::mouseClick(review.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
            stillOpen = review.isVisible();
            ReviewAnswers::cancel(review);
        });
        QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
        QCOMPARE(answers.seen(), 1);
    }
    QCOMPARE(total, QStringLiteral("Nichts zu bestellen: alle Zeilen haben 0 Pakete. Weggelassen: 1 Zeile "
                                   "(1 kein Lieferanten-Barcode)."));
    QVERIFY(stillOpen);
    QCOMPARE(fixture.dialogs().shown.size(), 1);
    QCOMPARE(fixture.dialogs().shown[0].title, QStringLiteral("Nichts zu bestellen"));
    QCOMPARE(shop.requests().size(), 0);
    QCOMPARE(journal(fixture.install), QStringList{});
}

// "Noch einmal bestellen" of an order that has no lines to order (none at
// all, or every one left out at 0 Pakete) says so; no database error is
// named and nothing is written or sent.
void OrderTest::orderAgainWithoutLines()
{
    ExportFixture fixture;
    fixture.addExportSettings(everyTarget());
    qint64 none = 0, zero = 0;
    {
        auto db = fixture.install.db();
        const QDateTime at = fixture.context().now();
        none = OrderJournal::Begin(*db, {at, QStringLiteral("PC"), QStringLiteral("u"), QStringLiteral("alle"),
                                         {QStringLiteral("TXT")}, {}, 0},
                                   {})
                   .order;
        zero = OrderJournal::Begin(*db, {at, QStringLiteral("PC"), QStringLiteral("u"), QStringLiteral("alle"),
                                         {QStringLiteral("TXT")},
                                         {{QStringLiteral("A1"), QStringLiteral("20"), QStringLiteral("u"),
                                           QStringLiteral("16.02.2008"), 2, 0}},
                                         0},
                                   {})
                   .order;
    }
    for (const qint64 order : {none, zero}) {
        fixture.dialogs().clear();
        ExportRun run(fixture.context());
        TestWindows windows;
        run.windows = &windows;
        ExportRequest request;
        request.TXT = request.XML = true;
        request.repeatOrder = order;
        QVERIFY(run.run(request));
        QCOMPARE(fixture.dialogs().shown.size(), 1);
        QCOMPARE(fixture.dialogs().shown[0].title, QStringLiteral("Nichts zu bestellen"));
        QCOMPARE(fixture.dialogs().shown[0].text,
                 QStringLiteral("Die Bestellung %1 hat keine Zeilen mit Paketen: es gibt nichts noch einmal zu "
                                "bestellen.")
                     .arg(order));
    }
    QVERIFY(!QDir(fixture.install.path(QStringLiteral("EXPORT"))).exists()
            || QDir(fixture.install.path(QStringLiteral("EXPORT"))).isEmpty());
    QCOMPARE(journal(fixture.install).size(), 2);
}

void OrderTest::noMeansFilesStillCome_data() { EngineRows(); }

// "Nein" to ordering a batch again with all five targets ticked: the files
// and the print come from the lines of the review, the shop gets nothing,
// and the closing message says why. With the shop alone "Nein" is told too.
void OrderTest::noMeansFilesStillCome()
{
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    copyTemplates(fixture.install);
    fixture.addExportSettings(everyTarget());
    fixture.addScans({"A1|20|u|" + day, "B2|20|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start(), qPrintable(shop.error()));
    shop.useIn(fixture.install);
    ExportRequest first;
    first.XML = true;
    first.batch = qint64(20);
    QVERIFY(ExportRun(fixture.context()).run(first)); // Code 101
    const QString said = QStringLiteral("Nicht an den Webshop gesendet: Import-Nr. 20 wurde am 16.02.2008 um 09:15 "
                                        "von %1 bestellt (Code 101).")
                             .arg(LocalComputerName());

    fixture.dialogs().clear();
    fixture.dialogs().answers = {false};
    ExportRun run(fixture.context());
    run.createTarget = targets(fixture.install.path(QStringLiteral("o.pdf")));
    TestWindows windows;
    windows.review = [](OrderReview &review) {
        review.lines[0].packages = 3;
        review.lines[1].packages = 2;
        return true;
    };
    run.windows = &windows;
    ExportRequest all = allTargets();
    all.batch = qint64(20);
    QVERIFY(run.run(all));

    const Written written = readTargets(fixture, shop);
    QCOMPARE(written.text, (QStringList{"A1|20", "B2|20"}));
    QCOMPARE(written.workbook, (QStringList{"A1|20|3", "B2|20|2"}));
    QCOMPARE(written.access, (QStringList{"A1|20|3", "B2|20|2"}));
    QCOMPARE(written.printed, (QStringList{"A1|3", "B2|2"}));
    QCOMPARE(shop.requests().size(), 1);
    const QStringList texts = fixture.dialogs().texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(fixture.dialogs().shown[0].question);
    QVERIFY2(texts[1].startsWith(QLatin1String("Export abgeschlossen!\r\n\r\nTextdatei: ")), qPrintable(texts[1]));
    QVERIFY2(texts[1].endsWith(QLatin1String("\r\n\r\n") + said), qPrintable(texts[1]));
    QCOMPARE(journal(fixture.install).mid(1), (QStringList{"TXT|geschrieben|", "XLS|geschrieben|", "PRN|gedruckt|",
                                                           "MDB|geschrieben|", "XML|nicht gesendet|"}));

    // the shop alone: nothing to write, "Nein" is told, nothing recorded
    fixture.dialogs().clear();
    fixture.dialogs().answers = {false};
    ExportRun alone(fixture.context());
    alone.windows = &windows;
    QVERIFY(alone.run(first));
    QCOMPARE(fixture.dialogs().texts().value(1), said);
    QCOMPARE(shop.requests().size(), 1);
    QCOMPARE(journal(fixture.install).size(), 6);

    // "Abbrechen" in the review writes nothing
    QDir(fixture.install.path(QStringLiteral("EXPORT"))).removeRecursively();
    windows.review = [](OrderReview &) { return false; };
    ExportRun cancelled(fixture.context());
    cancelled.windows = &windows;
    QVERIFY(cancelled.run(all));
    QVERIFY(!QDir(fixture.install.path(QStringLiteral("EXPORT"))).exists());
    QCOMPARE(journal(fixture.install).size(), 6);
}

// The end of a run names each file with its folder and opens that folder
// on "Ordner öffnen", also with the web shop ticked; a program installed
// where users cannot write exports into Dokumente/Tarvolo, made on first use.
void OrderTest::whereTheFilesWent()
{
    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("TXT_Datei"), QStringLiteral("o.txt")},
                               {QStringLiteral("TXT_Modus"), QStringLiteral("1")},
                               {QStringLiteral("XML_Browser"), QStringLiteral("1")}});
    fixture.addScans({"A1|20|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start(), qPrintable(shop.error()));
    shop.useIn(fixture.install);
    ExportRequest request;
    request.TXT = request.XML = true;
    fixture.dialogs().actions = {true};
    QVERIFY(ExportRun(fixture.context()).run(request));
    QCOMPARE(shop.requests().size(), 1);
    const QString file = QDir::toNativeSeparators(fixture.install.path(QStringLiteral("EXPORT/o.txt")));
    QCOMPARE(fixture.dialogs().texts(), QStringList{QStringLiteral("Export abgeschlossen!\r\n\r\nTextdatei: %1\r\n").arg(file)});
    QCOMPARE(fixture.dialogs().shown[0].action, QStringLiteral("Ordner öffnen"));
    QCOMPARE(fixture.install.openedUrls,
             QStringList{QUrl::fromLocalFile(fixture.install.path(QStringLiteral("EXPORT"))).toString(QUrl::FullyEncoded)});

    // installed for every user: the program folder is not the home folder
    QTemporaryDir program, documents;
    AppContext packaged(program.path(), fixture.dialogs(), fixture.context().scanner, fixture.install.folder());
    packaged.clock = fixture.context().clock;
    packaged.documentsFolder = [&documents] { return documents.filePath(QStringLiteral("Dokumente")); };
    packaged.openUrl = [](const QUrl &) { return true; };
    fixture.dialogs().clear();
    ExportRequest text;
    text.TXT = true;
    QVERIFY(ExportRun(packaged).run(text));
    const QString there = documents.filePath(QStringLiteral("Dokumente/Tarvolo/o.txt"));
    QVERIFY(QFile::exists(there));
    QCOMPARE(fixture.dialogs().texts(),
             QStringList{QStringLiteral("Export abgeschlossen!\r\n\r\nTextdatei: %1\r\n").arg(QDir::toNativeSeparators(there))});
}

void OrderTest::textFileQuantities_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("quantity"); // "Menge als sechste Spalte schreiben"
    QTest::newRow("SQLite, as its readers know it") << false << false;
    QTest::newRow("SQLite, with quantities") << false << true;
    QTest::newRow("PostgreSQL, as its readers know it") << true << false;
    QTest::newRow("PostgreSQL, with quantities") << true << true;
}

// The text file carries the packages chosen in the review only when asked
// to; without, the review says that a changed quantity does not reach it.
void OrderTest::textFileQuantities()
{
    QFETCH(bool, quantity);
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    fixture.addExportSettings({{QStringLiteral("TXT_Datei"), QStringLiteral("o.txt")},
                               {QStringLiteral("TXT_Modus"), QStringLiteral("1")}});
    fixture.addScans({"A1|20|u|" + day, "A1|20|u|" + day, "B2|20|u|" + day});
    {
        auto db = fixture.install.db();
        ComputerSettings::SetTextFileQuantity(*db, LocalComputerName(), quantity);
    }
    QStringList hints;
    ExportRun run(fixture.context());
    TestWindows windows;
    windows.review = [&hints](OrderReview &review) {
        hints << review.textFileHint();
        review.lines[0].packages = 5;
        hints << review.textFileHint();
        return true;
    };
    run.windows = &windows;
    ExportRequest request;
    request.TXT = true;
    QVERIFY(run.run(request));

    QFile file(fixture.install.path(QStringLiteral("EXPORT/o.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QByteArray header = quantity ? "\"ID\";\"ANR\";\"ImportID\";\"Benutzer\";\"Datum\";\"Menge\"\r"
                                       : "\"ID\";\"ANR\";\"ImportID\";\"Benutzer\";\"Datum\"\r";
    QCOMPARE(lines.value(0), header);
    QCOMPARE(lines.value(1), quantity ? QByteArray("\"1\";\"A1\";\"20\";\"u\";\"16.02.2008\";\"5\"\r")
                                      : QByteArray("\"1\";\"A1\";\"20\";\"u\";\"16.02.2008\"\r"));
    QCOMPARE(lines.value(2), quantity ? QByteArray("\"2\";\"B2\";\"20\";\"u\";\"16.02.2008\";\"1\"\r")
                                      : QByteArray("\"2\";\"B2\";\"20\";\"u\";\"16.02.2008\"\r"));
    QCOMPARE(hints.value(0), QString());
    QCOMPARE(hints.value(1).startsWith(QStringLiteral("Die Textdatei enthält keine Mengen")), !quantity);
}

void OrderTest::twoComputersAtOnce_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("again");
    QTest::newRow("SQLite") << false << false;
    QTest::newRow("PostgreSQL") << true << false;
    QTest::newRow("SQLite, the second confirms") << false << true;
    QTest::newRow("PostgreSQL, the second confirms") << true << true;
}

// Two programs export the same batch to the shop at the same moment: one
// order goes out, the other program asks first.
void OrderTest::twoComputersAtOnce()
{
    QFETCH(bool, again);
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    fixture.addExportSettings(everyTarget());
    fixture.addScans({"A1|20|u|" + day});
    ShopSim shop;
    // slow enough that both are under way together
    QVERIFY2(shop.start({}, {QStringLiteral("--delay"), QStringLiteral("1000")}), qPrintable(shop.error()));
    shop.useIn(fixture.install);

    QProcess first, second;
    for (QProcess *child : {&first, &second})
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--order-child"), fixture.install.folder(), again ? QStringLiteral("ja") : QStringLiteral("nein")});
    for (QProcess *child : {&first, &second}) {
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
    }
    const QString asked = QString::fromUtf8(first.readAllStandardOutput() + second.readAllStandardOutput());
    QCOMPARE(asked.count(QLatin1String("Trotzdem noch einmal bestellen?")), 1);
    QCOMPARE(shop.requests().size(), again ? 2 : 1);
    QCOMPARE(journal(fixture.install).size(), again ? 2 : 1);
}

// A print preview closed without printing is a target not done.
void OrderTest::cancelledPrintIsNotDone()
{
    ExportFixture fixture;
    fixture.addExportSettings(everyTarget() + DbValues{{QStringLiteral("PRN_Vorschau"), QStringLiteral("0")}});
    fixture.addScans({"A1|20|u|" + day});
    ExportRun run(fixture.context());
    run.createTarget = [&](const QString &key) -> std::unique_ptr<ExportTarget> {
        auto target = std::make_unique<PrintedOrderTarget>();
        target->makePrinter = [&](const QString &) {
            return std::make_unique<PdfPageDevice>(fixture.install.path(QStringLiteral("o.pdf")));
        };
        target->preview = [](PageDevice &, QWidget *, const PrintedOrderTarget::Paint &) { return false; };
        Q_UNUSED(key)
        return target;
    };
    ExportRequest request;
    request.PRN = true;
    QVERIFY(run.run(request));
    QCOMPARE(fixture.dialogs().texts(),
             QStringList{QStringLiteral("Export mit Fehlern abgeschlossen!\r\n\r\nNicht erstellt:\r\nDruck abgebrochen\r\n")});
    QCOMPARE(journal(fixture.install), QStringList{QStringLiteral("PRN|Druck abgebrochen|")});
}

// The review window on the main window: what it shows, what a cell takes,
// Enter in the table, Esc and "Senden".
void OrderTest::reviewWindow()
{
    ExportFixture fixture;
    fixture.addExportSettings(everyTarget());
    fixture.addScans({"0933-0840|20|u|" + day, "0933-0840|20|u|" + day, "4006381333931|20|u|" + day,
                      "0125-0008|21|u|" + day});
    {
        auto db = fixture.install.db();
        ArticleCache::Store(*db, QStringLiteral("0933-0840"), {QStringLiteral("Sechskantschraube M8x40"), QStringLiteral("M8")},
                            fixture.context().now());
    }
    // article lookups on: names the cache lacks are asked for meanwhile
    ShopSim shop;
    QVERIFY2(shop.start({{QStringLiteral("articles"),
                          QJsonObject{{QStringLiteral("0125-0008"), QStringLiteral("Zylinderstift 8x40|8x40|Stahl|E|1|10|100|K")}}}}),
             qPrintable(shop.error()));
    shop.useIn(fixture.install);
    const auto orders = [&shop] {
        QList<QJsonObject> sent;
        for (const QJsonObject &request : shop.requests()) {
            if (request.value(QStringLiteral("action")).toString() == QLatin1String("SendNubrel"))
                sent << request;
        }
        return sent;
    };
    MainWindow window(fixture.context());
    fixture.context().switches.InternetFixOn = true;
    ui(window).chkTXT->setChecked(true);
    ui(window).chkXML->setChecked(true);
    window.show();

    // first Enter in the table and Esc: nothing written, nothing sent
    QStringList header;
    bool openAfterEnter = false;
    QString refused;
    {
        const ReviewAnswers answers([&](QDialog &review) {
            auto *table = review.findChild<QTableView *>(QStringLiteral("lvwBestellung"));
            QAbstractItemModel *model = table->model();
            const QModelIndex packages = model->index(0, OrderReviewModel::Packages);
            for (const QString &typed : {QStringLiteral("-1"), QStringLiteral("zehn"), QStringLiteral("10000")}) {
                if (model->setData(packages, typed))
                    refused += typed + QLatin1Char(' ');
            }
            QVERIFY(model->setData(packages, QStringLiteral("7")));
            for (const char *name : {"labAuswahl", "labZiele", "labSumme"})
                header << review.findChild<QLabel *>(QString::fromLatin1(name))->text();
            QCOMPARE(model->index(2, OrderReviewModel::Mark).data().toString(), QStringLiteral("kein Lieferanten-Barcode"));
            QCOMPARE(model->index(1, OrderReviewModel::Designation).data().toString(),
                     QStringLiteral("Sechskantschraube M8x40"));
            QCOMPARE(model->index(2, OrderReviewModel::Designation).data().toString(), QStringLiteral("–"));
            QTRY_COMPARE_WITH_TIMEOUT(model->index(0, OrderReviewModel::Designation).data().toString(),
                                      QStringLiteral("Zylinderstift 8x40"), 30000);
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Return);
            openAfterEnter = review.isVisible();
            review.grab().save(QDir::temp().filePath(QStringLiteral("tarvolo-bestellung-pruefen.png")));
            ReviewAnswers::cancel(review);
        });
        QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
        QCOMPARE(answers.seen(), 1);
    }
    QCOMPARE(header, (QStringList{QStringLiteral("4 Positionen aus 2 Importen (Import-Nr. 20, 21)"),
                                  QStringLiteral("Ziele: Textdatei, Webshop"),
                                  QStringLiteral("Zu bestellen: 2 Zeilen, 9 Pakete; weggelassen: 1 Zeile "
                                                 "(1 kein Lieferanten-Barcode)")}));
    QCOMPARE(refused, QString());
    QVERIFY(openAfterEnter);
    QCOMPARE(orders().size(), 0);
    {
        // the name the shop gave is kept for the next review
        auto db = fixture.install.db();
        QCOMPARE(ArticleCache::Designations(*db, {QStringLiteral("0125-0008")}).value(QStringLiteral("0125-0008")),
                 QStringLiteral("Zylinderstift 8x40"));
    }
    QVERIFY(QDir(fixture.install.path(QStringLiteral("EXPORT"))).isEmpty());
    QCOMPARE(journal(fixture.install), QStringList{});

    // then 7 packages of the first line and "Senden"
    {
        const ReviewAnswers answers([](QDialog &review) {
            auto *table = review.findChild<QTableView *>(QStringLiteral("lvwBestellung"));
            table->model()->setData(table->model()->index(0, OrderReviewModel::Packages), QStringLiteral("7"));
            QCOMPARE(review.findChild<QPushButton *>(QStringLiteral("cmdOK"))->text(), QStringLiteral("&Senden"));
            ReviewAnswers::confirm(review);
        });
        QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
        QCOMPARE(answers.seen(), 1);
    }
    QCOMPARE(orders().size(), 1);
    QCOMPARE(orders()[0].value(QStringLiteral("items")).toArray()[0].toObject().value(QStringLiteral("M")).toString(),
             QStringLiteral("7"));

    // switched off in the export settings: no review
    {
        auto db = fixture.install.db();
        ComputerSettings::SetReviewBeforeExport(*db, LocalComputerName(), false);
    }
    ui(window).chkXML->setChecked(false);
    fixture.dialogs().clear();
    const ReviewAnswers none;
    QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
    QCOMPARE(none.seen(), 0);
    QVERIFY(fixture.dialogs().texts().value(0).startsWith(QLatin1String("Export abgeschlossen!")));
}

void OrderTest::packagesTypedInTheCell_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kept");     // the packages of the line afterwards; it had 2
    QTest::addColumn<QString>("shown"); // what the cell shows then
    QTest::newRow("a number") << "12" << 12 << "12";
    QTest::newRow("0 leaves the line out") << "0" << 0 << "0";
    QTest::newRow("the minus is refused") << "-5" << 2 << "nicht unter 0";
    QTest::newRow("a fifth digit is refused") << "10000" << 2 << "höchstens 9999";
    QTest::newRow("text is refused") << "zehn" << 2 << "nur ganze Zahlen";
    QTest::newRow("a decimal comma is refused") << "1,5" << 2 << "nur ganze Zahlen";
    QTest::newRow("a decimal point is refused") << "3.5" << 2 << "nur ganze Zahlen";
}

// Quantities typed into the Pakete cell as a user types them: what the cell
// cannot take is refused with the reason in the cell, never changed into
// another number, and Enter in the cell takes the number without
// confirming the order.
void OrderTest::packagesTypedInTheCell()
{
    QFETCH(QString, typed);
    QFETCH(int, kept);
    QFETCH(QString, shown);
    OrderReview review{{{QStringLiteral("0933-0840"), QStringLiteral("20"), QStringLiteral("u"), QStringLiteral("16.02.2008"), 2, 2}},
                       {QStringLiteral("XML")}, {}, {}};
    OrderReviewWindow window(review);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView *table = window.table();
    QCOMPARE(table->currentIndex().column(), int(OrderReviewModel::Packages));
    // the first key opens the cell's editor, the others go to it
    QTest::keyClicks(table, typed.left(1));
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != table);
    QTest::keyClicks(editor, typed.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(QApplication::focusWidget() == table); // the cell is closed
    QVERIFY(window.isVisible());
    const QModelIndex cell = table->model()->index(0, OrderReviewModel::Packages);
    QCOMPARE(cell.data(Qt::EditRole).toInt(), kept);
    QCOMPARE(cell.data().toString(), shown);
    // the total keeps the packages the line has
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("labSumme"))->text(),
             kept > 0 ? QStringLiteral("Zu bestellen: 1 Zeile, %1 Pakete").arg(kept)
                      : QStringLiteral("Nichts zu bestellen: alle Zeilen haben 0 Pakete. Weggelassen: 1 Zeile "
                                       "(1 auf 0 gesetzt)."));
    // the order itself changes only on "Senden"
    QCOMPARE(review.lines[0].packages, 2);
    window.reject();
}

// The journal window from the menu: newest first, the lines of the order
// chosen, and "Noch einmal bestellen" through the review and the question.
void OrderTest::ordersWindow()
{
    ExportFixture fixture;
    fixture.addExportSettings(everyTarget());
    fixture.addScans({"A1|20|u|" + day, "A1|20|u|" + day, "B2|21|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start(), qPrintable(shop.error()));
    shop.useIn(fixture.install);
    MainWindow window(fixture.context());
    ui(window).chkXML->setChecked(true);
    window.show();
    {
        const ReviewAnswers answers([](QDialog &review) {
            auto *table = review.findChild<QTableView *>(QStringLiteral("lvwBestellung"));
            table->model()->setData(table->model()->index(0, OrderReviewModel::Packages), QStringLiteral("5"));
            ReviewAnswers::confirm(review);
        });
        QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton); // "alle": A1 and B2
        ui(window).txtANR->setText(QStringLiteral("B2"));
        fixture.dialogs().answers = {true};
        QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton); // B2 alone, asked and confirmed
    }
    QCOMPARE(shop.requests().size(), 2);

    QAction *menu = window.findChild<QAction *>(QStringLiteral("mnuBestellungen"));
    QVERIFY(menu);
    menu->trigger();
    auto *orders = window.findChild<OrdersWindow *>(QStringLiteral("frmBestellungen"));
    QVERIFY(orders);
    QTableWidget *list = orders->orders();
    QTRY_COMPARE(list->rowCount(), 2); // read once the window is there
    // every column, the code at the right too, in view without scrolling
    QVERIFY(QTest::qWaitForWindowExposed(orders));
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QCOMPARE(list->item(0, 2)->text(), QStringLiteral("21"));
    QCOMPARE(list->item(1, 2)->text(), QStringLiteral("20, 21"));
    QCOMPARE(list->item(1, 4)->text(), QStringLiteral("6"));
    QCOMPARE(list->item(1, 6)->text(), QStringLiteral("Webshop: übertragen (Code 101)"));
    QCOMPARE(list->item(1, 7)->text(), QStringLiteral("101"));
    list->setCurrentCell(1, 0);
    QCOMPARE(orders->lines()->rowCount(), 2);
    QCOMPARE(orders->lines()->item(0, 0)->text(), QStringLiteral("A1"));
    QCOMPARE(orders->lines()->item(0, 4)->text(), QStringLiteral("2"));
    QCOMPARE(orders->lines()->item(0, 5)->text(), QStringLiteral("5"));
    orders->grab().save(QDir::temp().filePath(QStringLiteral("tarvolo-bestellungen.png")));

    // the same lines again: reviewed with their quantities, asked about, sent
    fixture.dialogs().clear();
    fixture.dialogs().answers = {true};
    QList<int> reviewed;
    {
        const ReviewAnswers answers([&](QDialog &review) {
            auto *table = review.findChild<QTableView *>(QStringLiteral("lvwBestellung"));
            for (int row = 0; row < table->model()->rowCount(); ++row)
                reviewed << table->model()->index(row, OrderReviewModel::Packages).data().toInt();
            QVERIFY(review.findChild<QLabel *>(QStringLiteral("labBestellt")));
            review.grab().save(QDir::temp().filePath(QStringLiteral("tarvolo-bestellung-nochmal.png")));
            ReviewAnswers::confirm(review);
        });
        QTest::mouseClick(orders->findChild<QPushButton *>(QStringLiteral("cmdNochmal")), Qt::LeftButton);
    }
    QCOMPARE(reviewed, (QList<int>{5, 1}));
    QCOMPARE(fixture.dialogs().shown.size(), 1);
    QVERIFY(fixture.dialogs().shown[0].text.startsWith(QLatin1String("Import-Nr. 20 wurde am 16.02.2008 um 09:15")));
    QCOMPARE(shop.requests().size(), 3);
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->item(0, 4)->text(), QStringLiteral("6"));
    // after the review and the question the user goes on in the journal
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(orders));
    QCOMPARE(QApplication::focusWidget(), orders->findChild<QPushButton *>(QStringLiteral("cmdNochmal")));
    orders->close();
}

// The child of twoComputersAtOnce: one export run to the shop on the
// installation in FOLDER, answering the question with ANSWER; prints every
// message it was shown.
int runOrderChild(const QString &folder, bool answer)
{
    ScriptedDialogs dialogs;
    dialogs.answers = {answer};
    Cs1504Driver scanner(folder);
    AppContext context(folder, dialogs, scanner);
    context.clock = [] { return QDateTime(QDate(2008, 2, 16), QTime(9, 15)); };
    ExportRequest request;
    request.XML = true;
    const Outcome done = ExportRun(context).run(request);
    for (const QString &text : dialogs.texts())
        std::printf("%s\n", text.toUtf8().constData());
    return done ? 0 : 1;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--order-child")
        return runOrderChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "ja");
    QTEST_SET_MAIN_SOURCE_PATH
    return runTest<OrderTest>(argc, argv, GermanFormats);
}

#include "OrderTest.moc"
