// Every order's fate, whatever fails on its way: the program killed while
// the shop has the request or right after it answered, the database away or
// the server halted once the shop answered. The journal mends itself at the
// next start (and when the Bestellungen window opens), the shop's code is
// never lost, and a later order of the batch is asked about in its true state.

#include "ExportFixture.h"
#include "PgCluster.h"
#include "RealFaults.h"
#include "ShopSim.h"
#include "TestMain.h"

#include "core/app/LocalNames.h"
#include "core/app/StartUp.h"
#include "core/db/Database.h"
#include "core/export/ExportRun.h"
#include "core/export/ExportWindows.h"
#include "core/export/OrderJournal.h"
#include "core/export/OrderRepair.h"
#include "core/export/OrderReview.h"
#include "core/export/ShopAnswers.h"
#include "core/export/WebShopTarget.h"
#include "core/scanner/Cs1504Driver.h"
#include "ui/export/OrdersWindow.h"

#include <QApplication>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

const QString day = QStringLiteral("16.02.2008 08:00:00");

// "Ziel|Status|Code" of every target of every order, oldest order first.
QStringList journal(TestInstall &install)
{
    QStringList rows;
    auto db = install.db();
    DbRows found = db->query(QStringLiteral("SELECT Ziel, Status, Code FROM db31_BestellZiele ORDER BY BestellID, ID"));
    while (found.next())
        rows << QStringList{found.text(QStringLiteral("Ziel")), found.text(QStringLiteral("Status")),
                            found.text(QStringLiteral("Code"))}
                    .join(QLatin1Char('|'));
    return rows;
}

// A review that answers for the user: notes what the first line shows and
// puts it back in with one package.
class TypingWindows : public ExportWindows
{
public:
    QString mark;
    int packages = -1;

    std::unique_ptr<PageDevice> printer(const QString &) override { return nullptr; }
    bool preview(PageDevice &, QWidget *, const Paint &) override { return false; }
    Result<std::shared_ptr<void>> waitForShop(const QString &, QWidget *) override { return std::shared_ptr<void>(); }
    bool reviewOrder(OrderReview &review, QWidget *) override
    {
        mark = review.mark(review.lines.value(0));
        packages = review.lines.value(0).packages;
        review.lines[0].packages = 1;
        return true;
    }
};

// The web shop step as the program makes it, its time-out short.
std::unique_ptr<ExportTarget> shopTarget(const QString &key)
{
    if (key != QLatin1String("XML"))
        return CreateExportTarget(key);
    auto target = std::make_unique<WebShopTarget>();
    target->timeout = std::chrono::seconds(20);
    return target;
}

ExportRequest toShop()
{
    ExportRequest request;
    request.XML = true;
    request.batch = qint64(20);
    return request;
}

// Starts this program again as the child of an export run on the
// installation in FOLDER; MOMENT names when it is killed (see runFateChild).
void startChild(QProcess &child, const QString &folder, const QString &moment, const QString &computer = {})
{
    if (!computer.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVOLO_COMPUTER"), computer);
        child.setProcessEnvironment(environment);
    }
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fate-child"), folder, moment});
}

} // namespace

class OrderFateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programKilled_data();
    void programKilled();
    void databaseAwayAfterTheShopAnswered_data();
    void databaseAwayAfterTheShopAnswered();
    void diskFullWhileTheShopHasTheRequest();
    void runStillGoingIsLeftAlone_data();
    void runStillGoingIsLeftAlone();
    void answerFileIsAllOrNothing();
};

void OrderFateTest::programKilled_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("moment"); // when the program is killed (kill -9)
    QTest::addColumn<int>("received");   // orders the shop has
    QTest::addColumn<QString>("state");  // the journal's shop state after the next start
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("mark");   // the hint of the batch's line in the next review
    const QString unknown = QStringLiteral("bestellt am 16.02.2008, Ergebnis unbekannt — bitte im Webshop prüfen");
    for (const bool server : {false, true}) {
        const char *engine = server ? "PostgreSQL" : "SQLite";
        QTest::addRow("%s, while the shop has the request", engine)
            << server << "inflight" << 1 << "unbekannt" << "" << unknown;
        QTest::addRow("%s, after the shop answered", engine)
            << server << "answered" << 1 << "übertragen" << "101"
            << QStringLiteral("bereits bestellt am 16.02.2008 (Code 101)");
        QTest::addRow("%s, right after the journal row", engine)
            << server << "journal" << 0 << "unbekannt" << "" << unknown;
    }
}

// kill -9 of the program at three moments of an order: the order is "wird
// gesendet" until the next start, which makes it "unbekannt" or takes the
// shop's code from the file beside the database; the next order of the
// batch starts at 0 Pakete with that state and asks in its words.
void OrderFateTest::programKilled()
{
    QFETCH(QString, moment);
    QFETCH(int, received);
    QFETCH(QString, state);
    QFETCH(QString, code);
    QFETCH(QString, mark);
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    fixture.addExportSettings({{QStringLiteral("XML_Browser"), QStringLiteral("1")}});
    fixture.addScans({"A1|20|u|" + day});
    ShopSim shop;
    // while the shop holds its answer back, the request is in flight
    QVERIFY2(shop.start({}, moment == QLatin1String("inflight") ? QStringList{QStringLiteral("--delay"),
                                                                              QStringLiteral("20000")}
                                                                 : QStringList{}),
             qPrintable(shop.error()));
    shop.useIn(fixture.install);

    QProcess child;
    startChild(child, fixture.install.folder(), moment);
    if (moment == QLatin1String("inflight")) {
        QTRY_COMPARE_WITH_TIMEOUT(shop.requests().size(), 1, 30000);
        child.kill(); // SIGKILL
    }
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(shop.requests().size(), received);
    QCOMPARE(journal(fixture.install), QStringList{QStringLiteral("XML|wird gesendet|")});
    const QList<ShopAnswers::Answer> kept = ShopAnswers::read(fixture.install.path(QStringLiteral("DATA")));
    QCOMPARE(kept.size(), moment == QLatin1String("answered") ? 1 : 0);
    if (!kept.isEmpty())
        QCOMPARE(kept[0].code, QStringLiteral("101"));

    // the next start mends the journal
    QCOMPARE(PrepareStart(fixture.context()).outcome, StartUpResult::Outcome::Ready);
    QCOMPARE(journal(fixture.install), QStringList{QStringLiteral("XML|%1|%2").arg(state, code)});
    QVERIFY(!QFile::exists(ShopAnswers::file(fixture.install.path(QStringLiteral("DATA")))));
    const QStringList log = fixture.logEntries().filter(QStringLiteral("Bestellungen|"));
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains(state == QLatin1String("unbekannt") ? QStringLiteral("Ergebnis unbekannt")
                                                                : QStringLiteral("(Code 101)")),
             qPrintable(log[0]));

    // the next order of the batch: left out at first, asked about in its true state
    ExportRun next(fixture.context());
    TypingWindows windows;
    next.windows = &windows;
    next.createTarget = shopTarget;
    fixture.dialogs().answers = {false};
    QVERIFY(next.run(toShop()));
    QCOMPARE(windows.mark, mark);
    QCOMPARE(windows.packages, 0);
    QVERIFY(!fixture.dialogs().shown.isEmpty());
    QVERIFY(fixture.dialogs().shown[0].question);
    QVERIFY2(fixture.dialogs().shown[0].text.contains(state == QLatin1String("unbekannt")
                                                          ? QStringLiteral("(Ergebnis unbekannt — bitte im Webshop prüfen)")
                                                          : QStringLiteral("(Code 101)")),
             qPrintable(fixture.dialogs().shown[0].text));
    QCOMPARE(shop.requests().size(), received);
}

void OrderFateTest::databaseAwayAfterTheShopAnswered_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("paused"); // the server halted (SIGSTOP); else locked (SQLite) or stopped
    QTest::newRow("SQLite, bin.db locked") << false << false;
    QTest::newRow("PostgreSQL, server stopped") << true << false;
    QTest::newRow("PostgreSQL, server halted") << true << true;
}

// The shop took the order, then the database does not answer: the user is
// told the order was sent, with its code; the code waits in the file beside
// the database and reaches the journal as soon as the database is back.
void OrderFateTest::databaseAwayAfterTheShopAnswered()
{
    QFETCH(bool, paused);
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    fixture.addExportSettings({{QStringLiteral("XML_Browser"), QStringLiteral("1")}});
    fixture.addScans({"A1|20|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start(), qPrintable(shop.error()));
    shop.useIn(fixture.install);

    const int deadline = DbConnection::serverDeadline();
    DbConnection::setServerDeadline(4000);
    const auto restore = qScopeGuard([deadline] { DbConnection::setServerDeadline(deadline); });
    std::unique_ptr<DatabaseAway> away;
    PgCluster *cluster = nullptr;
    ExportRun run(fixture.context());
    run.createTarget = shopTarget;
    // the moment the shop's answer is in and the journal not yet told
    run.notice = [&](const QString &) {
        if (paused) {
            cluster = PgCluster::shared();
            if (cluster)
                cluster->pause(60);
        } else {
            away = std::make_unique<DatabaseAway>(fixture.install);
        }
    };
    const Outcome done = run.run(toShop());
    if (cluster)
        cluster->resume();
    DbConnection::setServerDeadline(deadline);
    // a server that did not answer is left alone for a moment before it is asked again
    const auto answers = [&fixture] {
        try {
            return fixture.install.db()->exists(QStringLiteral("SELECT ID FROM db30_Bestellungen"));
        } catch (const DbError &) {
            return false;
        }
    };
    if (away)
        QVERIFY2(away->held(), qPrintable(away->why()));
    QVERIFY(paused ? cluster != nullptr : away != nullptr);
    QVERIFY(!done);
    QVERIFY2(done.failure().message.contains(QStringLiteral("Die Bestellung wurde an den Webshop übertragen (Code 101).")),
             qPrintable(done.failure().message));
    QCOMPARE(shop.requests().size(), 1);
    const QList<ShopAnswers::Answer> kept = ShopAnswers::read(fixture.install.path(QStringLiteral("DATA")));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].state, QStringLiteral("übertragen"));
    QCOMPARE(kept[0].code, QStringLiteral("101"));
    QCOMPARE(kept[0].order, qint64(1));
    away.reset();
    QTRY_VERIFY_WITH_TIMEOUT(answers(), 30000);

    // back: still "wird gesendet" until the journal takes the answer over;
    // a halted server may still carry out the change that was on its way to
    // it (its answer did not come, so the run could not know), and then the
    // journal holds the answer already
    const QStringList before = journal(fixture.install);
    const bool carriedOut = paused && before == QStringList{QStringLiteral("XML|übertragen|101")};
    QVERIFY2(before == QStringList{QStringLiteral("XML|wird gesendet|")} || carriedOut,
             qPrintable(before.join(QLatin1Char(' '))));
    const Result<OrderRepair::Repaired> repaired = OrderRepair::run(fixture.context());
    QVERIFY(repaired);
    QCOMPARE(repaired->carried, carriedOut ? 0 : 1);
    QCOMPARE(repaired->unknown, 0);
    QCOMPARE(journal(fixture.install), QStringList{QStringLiteral("XML|übertragen|101")});
    QVERIFY(ShopAnswers::read(fixture.install.path(QStringLiteral("DATA"))).isEmpty());
}

// The disk of DATA fills up while the shop holds the request: the message
// names the shop's code, and the next start leaves the order with that code
// (where the database or the file beside it kept it) or, when nothing could
// keep it, "unbekannt" with the code told to note — never "wird gesendet".
void OrderFateTest::diskFullWhileTheShopHasTheRequest()
{
    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("XML_Browser"), QStringLiteral("1")}});
    fixture.addScans({"A1|20|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start({}, {QStringLiteral("--delay"), QStringLiteral("3000")}), qPrintable(shop.error()));
    shop.useIn(fixture.install);

    // DATA on a small disk of its own, its files carried over
    const QDir data(fixture.install.path(QStringLiteral("DATA")));
    QTemporaryDir aside;
    const QStringList files = data.entryList(QDir::Files);
    for (const QString &name : files)
        QVERIFY(QFile::copy(data.filePath(name), QDir(aside.path()).filePath(name)));
    const std::unique_ptr<TestMount> disk = TestMount::smallDisk(data.path(), 8 * 1024 * 1024);
    if (!disk)
        QSKIP("mounting a small disk needs root");
    for (const QString &name : files)
        QVERIFY(QFile::copy(QDir(aside.path()).filePath(name), data.filePath(name)));

    QFile filler(data.filePath(QStringLiteral("voll")));
    QTimer fill;
    fill.setInterval(20);
    QObject::connect(&fill, &QTimer::timeout, [&] {
        if (shop.requests().isEmpty())
            return;
        fill.stop();
        // every byte the disk has left
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        for (const qsizetype size : {qsizetype(65536), qsizetype(4096), qsizetype(1)}) {
            const QByteArray block(size, 'x');
            while (filler.write(block) == size) {
            }
        }
    });
    fill.start();
    ExportRun run(fixture.context());
    run.createTarget = shopTarget;
    const Outcome done = run.run(toShop());
    fill.stop();
    QVERIFY(filler.size() > 0);
    QVERIFY(!done);
    const QString told = done.failure().text().replace(QLatin1String("\r\n"), QLatin1String(" | "));
    QVERIFY2(told.contains(QStringLiteral("Die Bestellung wurde an den Webshop übertragen (Code 101).")), qPrintable(told));
    QCOMPARE(shop.requests().size(), 1);

    // room again: the next start ends the order with the shop's code where
    // the database took it in the end, else as unknown, the code told above
    filler.close();
    QVERIFY(filler.remove());
    QCOMPARE(PrepareStart(fixture.context()).outcome, StartUpResult::Outcome::Ready);
    const QStringList after = journal(fixture.install);
    if (after != QStringList{QStringLiteral("XML|übertragen|101")}) {
        QCOMPARE(after, QStringList{QStringLiteral("XML|unbekannt|")});
        QVERIFY2(told.contains(QStringLiteral("Bitte notieren Sie den Code")), qPrintable(told));
    }
    QVERIFY(ShopAnswers::read(data.path()).isEmpty());
}

void OrderFateTest::runStillGoingIsLeftAlone_data() { EngineRows(); }

// A start on another computer, and on this one, while an order is on its
// way: the order stays "wird gesendet" and gets its true outcome; another
// computer's order is mended only once it cannot be going any more.
void OrderFateTest::runStillGoingIsLeftAlone()
{
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    fixture.addExportSettings({{QStringLiteral("XML_Browser"), QStringLiteral("1")}});
    fixture.addScans({"A1|20|u|" + day});
    ShopSim shop;
    QVERIFY2(shop.start({}, {QStringLiteral("--delay"), QStringLiteral("4000")}), qPrintable(shop.error()));
    shop.useIn(fixture.install);
    fixture.addExportSettings({{QStringLiteral("XML_Browser"), QStringLiteral("1")},
                               {QStringLiteral("Computername"), QStringLiteral("PC-B")}});

    for (const QString &computer : {QStringLiteral("PC-B"), QString()}) {
        const qsizetype before = shop.requests().size();
        QProcess child;
        startChild(child, fixture.install.folder(), QStringLiteral("complete"), computer);
        QTRY_COMPARE_WITH_TIMEOUT(shop.requests().size(), before + 1, 30000);
        // the start of this program while the other run waits for the shop
        QCOMPARE(PrepareStart(fixture.context()).outcome, StartUpResult::Outcome::Ready);
        QCOMPARE(journal(fixture.install).constLast(), QStringLiteral("XML|wird gesendet|"));
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(journal(fixture.install).constLast().startsWith(QStringLiteral("XML|übertragen|")),
                 qPrintable(journal(fixture.install).join(QLatin1Char(' '))));
    }

    // another computer's order that never ended: left alone within the
    // bound, mended after it
    auto db = fixture.install.db();
    const auto orderOf = [&](const QString &computer, const QDateTime &at) {
        OrderJournal::NewOrder order{at, computer, QStringLiteral("u"), QStringLiteral("Import-Nr. 21"),
                                     {QStringLiteral("TXT"), QStringLiteral("XML")},
                                     {{QStringLiteral("B2"), QStringLiteral("21"), QStringLiteral("u"),
                                       QStringLiteral("16.02.2008"), 1, 1}},
                                     0, {}};
        return OrderJournal::Begin(*db, order, {1, 2, 3, 4, 5}).order;
    };
    const QDateTime now = fixture.context().now();
    const qint64 recent = orderOf(QStringLiteral("PC-B"), now.addSecs(-5 * 60));
    const qint64 old = orderOf(QStringLiteral("PC-C"), now.addSecs(-11 * 60));
    // opening the Bestellungen window mends what cannot be going any more
    OrdersWindow window(fixture.context(), {});
    QTableWidget *orders = window.orders();
    QTRY_COMPARE(orders->rowCount(), 4); // read once the window is there
    QCOMPARE(orders->item(0, 1)->text(), QStringLiteral("PC-C"));
    QCOMPARE(orders->item(0, 6)->text(), QStringLiteral("Textdatei: nicht ausgeführt; Webshop: unbekannt"));
    QCOMPARE(orders->item(1, 6)->text(), QStringLiteral("Textdatei: offen; Webshop: wird gesendet"));
    QCOMPARE(fixture.logEntries().filter(QStringLiteral("Bestellungen|")).size(), 1);
    const Result<OrderRepair::Repaired> again = OrderRepair::run(fixture.context());
    QVERIFY(again);
    QCOMPARE(again->unknown + again->closed + again->carried, 0);
    const auto states = [&](qint64 order) {
        return db->query(QStringLiteral("SELECT Ziel, Status FROM db31_BestellZiele WHERE BestellID = ? ORDER BY ID"),
                         {order});
    };
    QStringList seen;
    for (const qint64 order : {recent, old}) {
        DbRows rows = states(order);
        while (rows.next())
            seen << rows.text(QStringLiteral("Ziel")) + QLatin1Char('|') + rows.text(QStringLiteral("Status"));
    }
    QCOMPARE(seen, (QStringList{"TXT|offen", "XML|wird gesendet", "TXT|nicht ausgeführt", "XML|unbekannt"}));
}

// The file beside the database holds whole answers only: a line cut short
// by a crash is passed over, and the answers around it stay.
void OrderFateTest::answerFileIsAllOrNothing()
{
    QTemporaryDir folder;
    const ShopAnswers::Answer first{QStringLiteral("db"), 7, QStringLiteral("übertragen"), QStringLiteral("A1B"),
                                    QString(), QDateTime(QDate(2026, 12, 13), QTime(10, 32))};
    QVERIFY(ShopAnswers::add(folder.path(), first));
    {
        QFile file(ShopAnswers::file(folder.path()));
        QVERIFY(file.open(QIODevice::Append));
        file.write("{\"datenbank\":\"db\",\"bestellung\":\"8\",\"sta");
    }
    ShopAnswers::Answer second = first;
    second.order = 9;
    QVERIFY(ShopAnswers::add(folder.path(), second));
    QCOMPARE(ShopAnswers::read(folder.path()), (QList<ShopAnswers::Answer>{first, second}));
    QVERIFY(ShopAnswers::remove(folder.path(), QStringLiteral("db"), 7));
    QVERIFY(ShopAnswers::remove(folder.path(), QStringLiteral("db"), 9));
    QVERIFY(!QFile::exists(ShopAnswers::file(folder.path())));
}

// The child of programKilled and runStillGoingIsLeftAlone: one export run
// to the shop on the installation in FOLDER, killed (SIGKILL, as kill -9)
// at MOMENT: "answered" once the shop's answer is in, "journal" right after
// the journal row was written, "inflight" by the test while the shop holds
// its answer back; "complete" is not killed.
int runFateChild(const QString &folder, const QString &moment)
{
    ScriptedDialogs dialogs;
    dialogs.answers = {true};
    Cs1504Driver scanner(folder);
    AppContext context(folder, dialogs, scanner);
    context.clock = [] { return QDateTime(QDate(2008, 2, 16), QTime(9, 15, 30)); };
    ExportRun run(context);
    run.createTarget = [&](const QString &key) {
        if (moment == QLatin1String("journal"))
            std::raise(SIGKILL);
        return shopTarget(key);
    };
    run.notice = [&](const QString &) {
        if (moment == QLatin1String("answered"))
            std::raise(SIGKILL);
    };
    const Outcome done = run.run(toShop());
    for (const QString &text : dialogs.texts())
        std::printf("%s\n", text.toUtf8().constData());
    return done ? 0 : 1;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--fate-child")
        return runFateChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTEST_SET_MAIN_SOURCE_PATH
    return runTest<OrderFateTest>(argc, argv, GermanFormats);
}

#include "OrderFateTest.moc"
