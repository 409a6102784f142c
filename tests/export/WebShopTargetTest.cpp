// The web shop order against the local shop server over loopback: what
// order arrives, the wait window, the browser openings, and the failed
// exchanges, none of which may look like a sent order.

#include "ExportFixture.h"
#include "MainControls.h"
#include "RealFaults.h"
#include "ReviewAnswers.h"
#include "ShopSim.h"
#include "TestMain.h"
#include "WindowControls.h"

#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "ui/export/DialogXmlWindow.h"
#include "ui/export/ExportWindowsUi.h"
#include "core/export/ExportRun.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/HelpWindow.h"
#include "ui/shell/MainWindow.h"
#include "core/shop/ShopClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Walks every top-level widget and returns the first whose objectName matches, or nullptr if none
// does. The tests use it to see whether the wait window "frmDialogXML" exists and is visible.
QWidget *topLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name)
            return widget;
    }
    return nullptr;
}

// Port 0 makes the system pick a free loopback port. The server is destroyed on return, so nothing
// listens on the returned port and a connection to it fails the way an unreachable shop does.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Builds one item as the shop simulator reports it: keys ANR, M, ScanID, U and D, all as strings.
// The count M is the text "3", not a number, so the JSON arrays compare equal.
QJsonObject item(const char *anr, const char *m, const char *scanId, const char *user, const char *day)
{
    return {{QStringLiteral("ANR"), QString::fromUtf8(anr)}, {QStringLiteral("M"), QString::fromUtf8(m)},
            {QStringLiteral("ScanID"), QString::fromUtf8(scanId)}, {QStringLiteral("U"), QString::fromUtf8(user)},
            {QStringLiteral("D"), QString::fromUtf8(day)}};
}

} // namespace

class WebShopTargetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void orderArrives();
    void transfer_data();
    void transfer();
    void controlCharactersNeverEmptyAnOrder_data();
    void controlCharactersNeverEmptyAnOrder();
    void importPageOpensAfterTheWarning();
    void clicksDuringTheRunSendNoSecondOrder();
    void waitWindow();
    // The rows come from EngineRows(). The test body binds the install to the row's engine with
    // ON_ENGINE.
    void waitWindowWithDatabaseAway_data() { EngineRows(); }
    void waitWindowWithDatabaseAway();
};

// Through the main window: the order the shop received, the request in
// txtXML, the wait window during the exchange, and the import page.
void WebShopTargetTest::orderArrives()
{
    ExportFixture fixture;
    const QString token = QStringLiteral("Gbxra-123");
    // KNR is expected back as DATA/ACTION/doknr and XML_Graphity as DATA/ACTION/dotok. The token
    // must appear in the request but never in the debug box.
    fixture.addExportSettings({{QStringLiteral("KNR"), QStringLiteral("12345")},
                               {QStringLiteral("KTypus"), QStringLiteral("F")},
                               {QStringLiteral("XML_Graphity"), token},
                               {QStringLiteral("TXT_Datei"), QStringLiteral("out.txt")}});
    // The three 4711 scans fall on one day and become a single item with M "3". "A&B<1" and user
    // "d'f" carry &, < and ', so the item only matches if escaping round-trips. Items are expected
    // sorted by ANR: 0815, 4711, A&B<1.
    fixture.addScans({"4711|17|default|16.02.2008 08:00:00", "4711|17|default|16.02.2008 08:01:00",
                      "4711|17|default|16.02.2008 09:30:00", "A&B<1|18|d'f|17.02.2008 10:00:00",
                      "0815|17|default|16.02.2008 08:02:00"});
    ShopSim shop;
    // The simulator answers with code K7Z, which must reappear in the import page id and in the
    // confirmation line.
    QVERIFY2(shop.start({{QStringLiteral("code"), QStringLiteral("K7Z")}}), qPrintable(shop.error()));
    shop.useIn(fixture.install);

    MainWindow window(fixture.context());
    // the review window "Bestellung prüfen" is confirmed as a user would
    const ReviewAnswers reviews;
    ui(window).chkTXT->setChecked(true);
    ui(window).chkXML->setChecked(true);
    window.show();
    // Drops any message shown while the window was set up, so texts() below holds only what the
    // export produced.
    fixture.dialogs().clear();

    // Looks at the screen once the request is in txtXML, that is while the
    // shop is being asked.
    bool waitShownDuringExchange = false;
    // With interval 0 the timer fires on every pass of the event loop. The click runs the export
    // before returning, so the lambda only fires while the run itself processes events during the
    // exchange.
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
        // Once the request text is in txtXML, the shop is being asked. That is the moment the wait
        // window must be on screen.
        if (!ui(window).txtXML->toPlainText().contains(QLatin1String("SendNubrel")))
            return;
        const QWidget *wait = topLevel(QStringLiteral("frmDialogXML"));
        waitShownDuringExchange = wait && wait->isVisible();
        watch.stop();
    });
    watch.start();
    // Returns only after the whole export, including the shop exchange, has finished.
    QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
    // Stops the watch in case the request never reached txtXML and the lambda never stopped it.
    watch.stop();

    // no message on success; the closing message names the file and offers its folder
    const QString written = QDir::toNativeSeparators(fixture.install.path(QStringLiteral("EXPORT/out.txt")));
    QCOMPARE(fixture.dialogs().texts(),
             QStringList{QStringLiteral("Export abgeschlossen!\r\n\r\nTextdatei: %1\r\n").arg(written)});
    QCOMPARE(fixture.dialogs().shown[0].action, QStringLiteral("Ordner öffnen"));
    QVERIFY(QFile::exists(fixture.install.path(QStringLiteral("EXPORT/out.txt"))));
    // Fails if the watch never caught the wait window visible while the request was out. The next
    // check requires it to be gone afterwards.
    QVERIFY(waitShownDuringExchange);
    QVERIFY(!topLevel(QStringLiteral("frmDialogXML")));

    const QList<QJsonObject> received = shop.requests();
    // Exactly one request: the run must not retry or send twice.
    QCOMPARE(received.size(), 1);
    const QJsonObject request = received.first();
    QCOMPARE(request.value(QStringLiteral("action")).toString(), QStringLiteral("SendNubrel"));
    QVERIFY(request.value(QStringLiteral("wellFormed")).toBool());
    QCOMPARE(request.value(QStringLiteral("items")).toArray(),
             (QJsonArray{item("0815", "1", "17", "default", "16.02.2008"),
                         item("4711", "3", "17", "default", "16.02.2008"),
                         item("A&B<1", "1", "18", "d'f", "17.02.2008")}));
    const QJsonObject values = request.value(QStringLiteral("values")).toObject();
    QCOMPARE(values.value(QStringLiteral("DATA/ACTION/dotok")).toString(), token);
    QCOMPARE(values.value(QStringLiteral("DATA/ACTION/doknr")).toString(), QStringLiteral("12345"));
    // the item list is the last child of DATA, each ITEM in the order ANR, M, ScanID, U, D
    const QString document = request.value(QStringLiteral("document")).toString();
    // LOGDATA closes right before ITEMS, so the item list is the last child of DATA, as the final
    // endsWith check also requires.
    QVERIFY2(document.contains(QLatin1String("</LOGDATA><ITEMS><ITEM><ANR>0815</ANR>")), qPrintable(document));
    QVERIFY(document.contains(
        QLatin1String("<ITEM><ANR>4711</ANR><M>3</M><ScanID>17</ScanID><U>default</U><D>16.02.2008</D></ITEM>")));
    QVERIFY(document.endsWith(QLatin1String("</ITEMS></DATA>")));

    // the debug box holds the request, its secrets masked
    const QString shown = ui(window).txtXML->toPlainText();
    QVERIFY(shown.contains(QLatin1String("<ITEMS><ITEM><ANR>0815</ANR>")));
    // The token sent as dotok must be masked in the debug box.
    QVERIFY(!shown.contains(token));

    // first the blank page, then the import page with the shop's code
    ShopClient client(fixture.context());
    // The browser first gets about:blank and then the import page. The transfer test relies on
    // this pairing, taking even indexes as about:blank and odd ones as import pages.
    QCOMPARE(fixture.install.openedUrls,
             (QStringList{QStringLiteral("about:blank"), client.OrderImportUrl(QStringLiteral("K7Z"))}));
    const QUrl page(fixture.install.openedUrls.value(1));
    QCOMPARE(page.path(), QStringLiteral("/_global/nubrel/import.asp"));
    QCOMPARE(QUrlQuery(page).queryItemValue(QStringLiteral("id")), QStringLiteral("K7Z"));
    // sid is compared against the trimmed client identity, so any surrounding whitespace in the
    // identity must not reach the URL.
    QCOMPARE(QUrlQuery(page).queryItemValue(QStringLiteral("sid")), client.ClientIdentity().trimmed());

    // the order is confirmed without a message box: protocol box, status bar, event log
    const QString confirmed = QStringLiteral("Bestellung an den Webshop übertragen (Code K7Z)");
    // The confirmation goes to the protocol box and the status bar, and not to a message box; the
    // first check of the closing message already showed there is only one dialog.
    QCOMPARE(ui(window).Text1->toPlainText().trimmed(), confirmed);
    QCOMPARE(ui(window).StatusBar->currentMessage(), confirmed);

    const QStringList log = fixture.logEntries();
    QVERIFY2(log.contains(QStringLiteral("DialogXML|%1|XML Dialog gestartet|1").arg(LocalComputerName())),
             qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY2(log.contains(QStringLiteral("ImportScan_ExportXML|%1|%2|1").arg(LocalComputerName(), confirmed)),
             qPrintable(log.join(QLatin1Char('\n'))));
    // The last field of a log entry is the Erfolg flag. A successful run must leave no entry
    // ending in "|0".
    for (const QString &entry : log)
        QVERIFY2(entry.endsWith(QLatin1String("|1")), qPrintable(entry));
}

// Each case: what the shop does, the browser setting, then the import page
// ids opened, the messages and the failure entries of the event log.
void WebShopTargetTest::transfer_data()
{
    // "closed" points the shop URL at a port where nothing listens. "closed again" does the same
    // with an internet error recorded five minutes earlier. "empty" adds no scan at all.
    QTest::addColumn<QString>("shop");    // "ok", "no code", "refuse", "closed", "closed again", "empty"
    QTest::addColumn<QString>("browser"); // XML_Browser
    QTest::addColumn<QStringList>("ids"); // "id" of the import pages opened
    QTest::addColumn<QStringList>("messages"); // each the start of a message
    QTest::addColumn<QStringList>("failures"); // "Vorgang|Bemerkung" start of entries with Erfolg "0"
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("confirmed"); // the line for protocol box, status bar and log, if any

    // The text the simulator returns with --refuse. The refused row expects it both in the message
    // and in the log remark.
    const QString refusal = QStringLiteral("<DATA><result>error</result><message>Anfrage abgelehnt</message></DATA>");
    // XML_Browser "0" opens the import page and "1" does not. The two "ok" rows differ only in
    // this and in the expected ids.
    QTest::newRow("sent, browser starten") << "ok" << "0" << QStringList{"101"} << QStringList{} << QStringList{} << 1
                                           << "Bestellung an den Webshop übertragen (Code 101)";
    QTest::newRow("sent, browser nicht starten") << "ok" << "1" << QStringList{} << QStringList{} << QStringList{} << 1
                                                << "Bestellung an den Webshop übertragen (Code 101)";
    // When the answer holds no code, the import page is still opened, with "Wahr" as its id, and
    // the confirmation has no "(Code ...)" part.
    QTest::newRow("accepted without code") << "no code" << "0" << QStringList{"Wahr"} << QStringList{}
                                           << QStringList{} << 1 << "Bestellung an den Webshop übertragen";
    QTest::newRow("refused: no import page")
        << "refuse" << "0" << QStringList{} << QStringList{"Der Webshop hat die Bestellung abgelehnt.\r\n\r\n" + refusal}
        << QStringList{"modExport|SendNubrel schlug fehl XML[err-K003]: ", "ImportScan_ExportXML|Bestellung abgelehnt: " + refusal}
        << 1 << "";
    QTest::newRow("no connection")
        << "closed" << "0" << QStringList{}
        << QStringList{"Die Bestellung wurde nicht an den Webshop übertragen. [#err-K002]\r\n\r\nInternet-Fehler: "}
        << QStringList{"modExport|Fehler bei XML[err-K002]: ", "ImportScan_ExportXML|Bestellung nicht übertragen XML[err-K002]: "}
        << 0 << "";
    // Unlike "no connection", only the ImportScan_ExportXML failure entry is expected here and no
    // modExport entry. The message text is still shown.
    QTest::newRow("no connection, told minutes ago")
        << "closed again" << "0" << QStringList{}
        << QStringList{"Die Bestellung wurde nicht an den Webshop übertragen. [#err-K002]\r\n\r\nInternet-Fehler: "}
        << QStringList{"ImportScan_ExportXML|Bestellung nicht übertragen XML[err-K002]: "} << 0 << "";
    // No scan, so nothing is sent; the run reports err-K010 instead of contacting the shop.
    QTest::newRow("empty selection") << "empty" << "0" << QStringList{}
                                     << QStringList{"Keine Artikel ausgewählt XML! [#err-K010]"}
                                     << QStringList{"ImportScan_ExportXML|Export XML nichts gewählt [err-K010]: "}
                                     << 0 << "";
}

void WebShopTargetTest::transfer()
{
    QFETCH(QString, shop);
    QFETCH(QString, browser);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, failures);
    QFETCH(int, sent);
    QFETCH(QString, confirmed);

    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("XML_Browser"), browser}});
    // Only the "empty" case leaves the scan table empty.
    if (shop != QLatin1String("empty"))
        fixture.addScan(QStringLiteral("4711"), 17, QStringLiteral("default"), QStringLiteral("16.02.2008 08:00:00"));
    QJsonObject data;
    // Overrides the simulator's SendNubrel answer with a bare ok result that has no code.
    if (shop == QLatin1String("no code"))
        data.insert(QStringLiteral("answers"),
                    QJsonObject{{QStringLiteral("SendNubrel"), QStringLiteral("<DATA><result>ok</result></DATA>")}});
    ShopSim server;
    QVERIFY2(server.start(data, shop == QLatin1String("refuse") ? QStringList{QStringLiteral("--refuse")}
                                                                 : QStringList{}),
             qPrintable(server.error()));
    server.useIn(fixture.install);
    // Both "closed" cases redirect ShopApiUrl to the closed port after useIn. This keeps the
    // simulator running but unreached, which is why their sent count is 0.
    if (shop.startsWith(QLatin1String("closed")))
        fixture.install.db()->exec(QStringLiteral("UPDATE db20_System SET ShopApiUrl = ? WHERE ID = '1'"),
                                   {QStringLiteral("http://127.0.0.1:%1/_global/api/send.asp").arg(closedPort())});
    // InetErr is stored as the time the internet error was last reported, here 300 seconds before
    // the context's now.
    if (shop == QLatin1String("closed again")) // the internet error message was shown five minutes ago
        fixture.install.db()->exec(QStringLiteral("UPDATE db20_System SET InetErr = ? WHERE ID = '1'"),
                                   {DbText::fromDateTime(fixture.context().now().addSecs(-300))});

    ExportRequest request;
    request.XML = true;
    ExportRun run(fixture.context());
    QStringList notices;
    // Confirmation lines arrive through notice instead of a window, so the test can compare them
    // directly.
    run.notice = [&notices](const QString &line) { notices << line; };
    // The run's result is ignored; each case is judged only by what the shop, the dialogs, the
    // browser and the log received.
    std::ignore = run.run(request);

    QCOMPARE(server.requests().size(), sent);
    QCOMPARE(notices, confirmed.isEmpty() ? QStringList{} : QStringList{confirmed});
    const QStringList shown = fixture.dialogs().texts();
    QCOMPARE(shown.size(), messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
        QVERIFY2(shown.at(i).startsWith(messages.at(i)), qPrintable(shown.at(i)));

    QStringList opened;
    for (qsizetype i = 0; i < fixture.install.openedUrls.size(); ++i) {
        const QString url = fixture.install.openedUrls.at(i);
        // Even indexes must be about:blank and odd ones are import pages. For example, "sent,
        // browser starten" gives ["about:blank", ".../import.asp?id=101..."], so opened is
        // ["101"].
        if (i % 2 == 0) {
            QCOMPARE(url, QStringLiteral("about:blank"));
            continue;
        }
        opened << QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("id"));
    }
    // Also catches an about:blank opened without its import page, which the loop above would not
    // reject.
    QCOMPARE(fixture.install.openedUrls.size(), ids.size() * 2);
    QCOMPARE(opened, ids);

    QStringList failed;
    QStringList succeeded;
    for (const QString &entry : fixture.logEntries()) {
        const QStringList fields = entry.split(QLatin1Char('|'));
        // Drops the computer name in field 1 and the Erfolg flag at the end, and rejoins the
        // middle because a remark may itself contain '|'. For example,
        // "ImportScan_ExportXML|PC|Bestellung abgelehnt: ...|0" gives mid(2, 1) and lands in
        // failed as "ImportScan_ExportXML|Bestellung abgelehnt: ...".
        const QString remark = fields.at(0) + QLatin1Char('|') + fields.mid(2, fields.size() - 3).join(QLatin1Char('|'));
        (fields.last() == QLatin1String("0") ? failed : succeeded) << remark;
    }
    // The wait window logs this entry whenever it opens, so it is removed before the succeeded
    // list is compared.
    succeeded.removeAll(QStringLiteral("DialogXML|XML Dialog gestartet"));
    QCOMPARE(succeeded, confirmed.isEmpty() ? QStringList{} : QStringList{QStringLiteral("ImportScan_ExportXML|") + confirmed});
    QCOMPARE(failed.size(), failures.size());
    for (qsizetype i = 0; i < failures.size(); ++i)
        QVERIFY2(failed.at(i).startsWith(failures.at(i)), qPrintable(failed.at(i)));
    // The wait window must be closed whether the exchange succeeded or failed.
    QVERIFY(!topLevel(QStringLiteral("frmDialogXML")));
}

void WebShopTargetTest::controlCharactersNeverEmptyAnOrder_data()
{
    QTest::addColumn<QStringList>("scans"); // "ANR|ScanID|Benutzer|Datum"
    QTest::addColumn<QJsonArray>("items");  // what the shop receives; empty: no order sent
    QTest::addColumn<QString>("title");     // of the one message, empty: none
    QTest::addColumn<QStringList>("named"); // texts the message must hold
    QTest::addColumn<QString>("remark");    // start of the failure entry, empty: none

    // The suffix after the ANR: ScanID 17, user default, and the timestamp.
    const QString day = QStringLiteral("|17|default|16.02.2008 08:00:00");
    // The GS character (0x1D) in an article number leaves that item out. The message names it with
    // a visible [GS] marker, and the two clean items still arrive in ANR order.
    QTest::newRow("GS in one label: that one left out")
        << QStringList{QStringLiteral("4711") + day, QStringLiteral("01\u001D12345") + day, QStringLiteral("0815") + day}
        << QJsonArray{item("0815", "1", "17", "default", "16.02.2008"), item("4711", "1", "17", "default", "16.02.2008")}
        << "Webshop" << QStringList{QStringLiteral("Nicht übertragen"), QStringLiteral("01[GS]12345")}
        << "Bestellung mit Steuerzeichen, nicht übertragen: 01[GS]12345";
    QTest::newRow("ESC in the user: removed, article named")
        << QStringList{QStringLiteral("4711|17|d\u001Bf|16.02.2008 08:00:00"), QStringLiteral("0815") + day}
        << QJsonArray{item("0815", "1", "17", "default", "16.02.2008"), item("4711", "1", "17", "df", "16.02.2008")}
        << "Webshop" << QStringList{QStringLiteral("Übertragen ohne die Steuerzeichen"), QStringLiteral("4711")}
        << "Bestellung mit Steuerzeichen, Steuerzeichen entfernt: 4711";
    // Carriage return and tab are characters XML can carry, so both items arrive unchanged with no
    // message and no failure entry.
    QTest::newRow("carriage return and tab arrive as they are")
        << QStringList{QStringLiteral("47\r11") + day, QStringLiteral("08\t15") + day}
        << QJsonArray{item("08\t15", "1", "17", "default", "16.02.2008"), item("47\r11", "1", "17", "default", "16.02.2008")}
        << QString() << QStringList() << QString();
    // When every item is left out, no request is sent at all, and the message is critical rather
    // than a warning.
    QTest::newRow("nothing left to send")
        << QStringList{QStringLiteral("A\u001B1") + day} << QJsonArray() << "Datenexport in den Webshop schlug fehl."
        << QStringList{QStringLiteral("nicht an den Webshop übertragen"), QStringLiteral("A[ESC]1")}
        << "Bestellung nicht übertragen, Steuerzeichen in allen Artikelnummern: A[ESC]1";
}

// An order sent with an article changed: the warning is read before the
// browser opens the import page; a browser that cannot open it is told after.
void WebShopTargetTest::importPageOpensAfterTheWarning()
{
    ExportFixture fixture;
    // XML_Browser "0" makes the run open the import page after a successful send.
    fixture.addExportSettings({{QStringLiteral("XML_Browser"), QStringLiteral("0")}});
    // The ESC in the user field makes the order go out with a change, which produces the warning.
    fixture.addScans({QStringLiteral("4711|17|d\u001Bf|16.02.2008 08:00:00")});
    ShopSim shop;
    QVERIFY2(shop.start({{QStringLiteral("code"), QStringLiteral("K7Z")}}), qPrintable(shop.error()));
    shop.useIn(fixture.install);
    QStringList opened;
    // This browser reports success only for the about: scheme. about:blank opens and the import
    // page fails, which triggers the second message.
    fixture.context().openUrl = [&opened](const QUrl &url) {
        opened << url.toString(QUrl::FullyEncoded);
        return url.scheme() == QLatin1String("about");
    };
    QList<qsizetype> openedWhileShown;
    // Records how many URLs had been opened at the moment each dialog was shown.
    fixture.dialogs().whileShown = [&] { openedWhileShown << opened.size(); };

    ExportRequest request;
    request.XML = true;
    std::ignore = ExportRun(fixture.context()).run(request);
    // The callback captures locals of this test, so it is cleared before they go out of scope.
    fixture.dialogs().whileShown = nullptr;

    QCOMPARE(shop.requests().size(), 1);
    const auto &shown = fixture.dialogs().shown;
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("Die Bestellung wurde übertragen, aber nicht jede Position")),
             qPrintable(shown[0].text));
    QVERIFY2(shown[1].text.contains(QStringLiteral("konnte nicht im Browser geöffnet werden")),
             qPrintable(shown[1].text));
    // 0 means the warning was shown before even about:blank. 2 means the failure message came
    // after both openings were attempted.
    QCOMPARE(openedWhileShown, (QList<qsizetype>{0, 2}));
    QCOMPARE(opened.value(1), ShopClient(fixture.context()).OrderImportUrl(QStringLiteral("K7Z")));
}

// A character an XML document cannot carry must not make the shop read an
// empty order: every other item arrives intact, and the user hears which
// articles were left out or changed.
void WebShopTargetTest::controlCharactersNeverEmptyAnOrder()
{
    QFETCH(QStringList, scans);
    QFETCH(QJsonArray, items);
    QFETCH(QString, title);
    QFETCH(QStringList, named);
    QFETCH(QString, remark);

    ExportFixture fixture;
    // XML_Browser "1" keeps the browser out, so only the order and the control-character message
    // are checked.
    fixture.addExportSettings({{QStringLiteral("XML_Browser"), QStringLiteral("1")}});
    fixture.addScans(scans);
    ShopSim shop;
    QVERIFY2(shop.start(), qPrintable(shop.error()));
    shop.useIn(fixture.install);

    ExportRequest request;
    request.XML = true;
    std::ignore = ExportRun(fixture.context()).run(request);

    const QList<QJsonObject> received = shop.requests();
    // An empty expected item array stands for "no order sent".
    QCOMPARE(received.size(), items.isEmpty() ? 0 : 1);
    if (!items.isEmpty()) {
        QVERIFY(received[0].value(QStringLiteral("wellFormed")).toBool());
        QCOMPARE(received[0].value(QStringLiteral("items")).toArray(), items);
    }
    const auto &shown = fixture.dialogs().shown;
    QCOMPARE(shown.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty()) {
        QCOMPARE(shown[0].title, title);
        // The icon is critical when nothing was sent and a warning when a partial or changed order
        // went out.
        QCOMPARE(shown[0].icon, items.isEmpty() ? Dialogs::Icon::Critical : Dialogs::Icon::Warning);
        for (const QString &text : named)
            QVERIFY2(shown[0].text.contains(text), qPrintable(shown[0].text));
    }
    QStringList failed;
    for (const QString &entry : fixture.logEntries()) {
        if (entry.endsWith(QLatin1String("|0")))
            failed << entry.section(QLatin1Char('|'), 2, -2);
    }
    QCOMPARE(failed.size(), remark.isEmpty() ? 0 : 1);
    if (!remark.isEmpty())
        QVERIFY2(failed[0].startsWith(remark), qPrintable(failed[0]));
}

// A double click and one more click on "Export durchführen" while the shop is
// slow to answer: the button is disabled for the run and what was clicked
// meanwhile is dropped, so the shop gets one order and the appended text
// file holds the rows once.
void WebShopTargetTest::clicksDuringTheRunSendNoSecondOrder()
{
    ExportFixture fixture;
    // TXT_Modus "0" appends to the text file, so a second run would add its rows again and show up
    // in the file comparison.
    fixture.addExportSettings({{QStringLiteral("TXT_Datei"), QStringLiteral("bestellung.txt")},
                               {QStringLiteral("TXT_Modus"), QStringLiteral("0")},
                               {QStringLiteral("XML_Browser"), QStringLiteral("1")}});
    fixture.addScan(QStringLiteral("4711"), 17, QStringLiteral("default"), QStringLiteral("16.02.2008 08:00:00"));
    ShopSim shop;
    // the answer comes late enough for the clicks to land while the run waits for it
    QVERIFY2(shop.start({}, {QStringLiteral("--delay"), QStringLiteral("2000")}), qPrintable(shop.error()));
    shop.useIn(fixture.install);

    MainWindow window(fixture.context());
    // the review window "Bestellung prüfen" is confirmed as a user would
    const ReviewAnswers reviews;
    ui(window).chkTXT->setChecked(true);
    ui(window).chkXML->setChecked(true);
    window.show();
    fixture.dialogs().clear();

    bool clickedWhileWaiting = false;
    bool enabledWhileWaiting = true;
    QTimer watch;
    // Polls every 10 ms until the simulator has recorded the request, the point where the run is
    // waiting for the answer.
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (shop.requests().isEmpty())
            return;
        watch.stop();
        enabledWhileWaiting = ui(window).cmdExport->isEnabled();
        // The double click and the extra click reach the button while the run is still inside its
        // own click handler.
        QTest::mouseDClick(ui(window).cmdExport, Qt::LeftButton);
        QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
        clickedWhileWaiting = true;
    });
    watch.start();
    QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
    watch.stop();

    QVERIFY(clickedWhileWaiting);
    // The button must have been disabled at the moment the request was out.
    QVERIFY(!enabledWhileWaiting);
    // After the run the button must be usable again.
    QVERIFY(ui(window).cmdExport->isEnabled());
    QCOMPARE(shop.requests().size(), 1);
    QFile file(fixture.install.path(QStringLiteral("EXPORT/bestellung.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The header plus exactly one data row; a second run would have appended a second copy.
    QCOMPARE(file.readAll(), QByteArray("\"ID\";\"ANR\";\"ImportID\";\"Benutzer\";\"Datum\"\r\n"
                                        "\"1\";\"4711\";\"17\";\"default\";\"16.02.2008\"\r\n"));
    // A second run would add a second confirmation line to the protocol box.
    QCOMPARE(ui(window).Text1->toPlainText().count(QStringLiteral("Bestellung an den Webshop übertragen")), 1);
}

void WebShopTargetTest::waitWindow()
{
    ExportFixture fixture;
    // The target URL is passed in only for display in lblTarget.
    DialogXmlWindow window(fixture.context(), QStringLiteral("https://www.quarnholt.example/_global/nubrel/import.asp"));
    QCOMPARE(window.objectName(), QStringLiteral("frmDialogXML"));
    QVERIFY(window.windowTitle().isEmpty());
    // No title bar, system menu or min/max buttons, so the user cannot close the window while the
    // exchange runs.
    QVERIFY(!(window.windowFlags() & (Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint)));
    QCOMPARE(ui(window).lblTransfer->text(), QStringLiteral("Daten werden übertragen"));
    QCOMPARE(ui(window).lblTransfer->font().pointSizeF(), 18.0);
    QCOMPARE(ui(window).lblWait->text(), QStringLiteral("Bitte warten!"));
    QCOMPARE(ui(window).lblWait->font().pointSizeF(), 32.25);
    QVERIFY(ui(window).lblWait->font().bold() && ui(window).lblTransfer->font().bold());
    QCOMPARE(ui(window).lblTarget->text(),
             QStringLiteral("Zieladresse: https://www.quarnholt.example/_global/nubrel/import.asp"));
    // Constructing the window alone writes the "XML Dialog gestartet" entry with success flag 1.
    QCOMPARE(fixture.logEntries(),
             QStringList{QStringLiteral("DialogXML|%1|XML Dialog gestartet|1").arg(LocalComputerName())});

    window.show();
    // F1 only reaches the window once it is exposed and active. QTRY_VERIFY keeps retrying until
    // the window manager has activated it.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    QTest::keyClick(&window, Qt::Key_F1);
    auto *help = qobject_cast<HelpWindow *>(topLevel(QStringLiteral("HelpWindow")));
    QVERIFY(help && help->isVisible());
    // F1 must open the help window on this topic and anchor.
    QCOMPARE(help->currentTopic(), QStringLiteral("Sourcecode/def/4web.asp#a1"));
    help->close();
}

// The wait window's log entry cannot be written: no window opens, and the
// database's failure comes back for the run to tell.
void WebShopTargetTest::waitWindowWithDatabaseAway()
{
    ExportFixture fixture;
    ON_ENGINE(fixture.install);
    ExportWindowsUi windows(fixture.context());
    {
        // While away is held, the database cannot be reached. If that cannot be arranged for this
        // engine, the row is skipped.
        DatabaseAway away(fixture.install);
        if (!away.held())
            QSKIP(qPrintable(away.why()));
        // waitForShop should open the wait window and return it as a handle. Here it must fail,
        // because the window's log entry cannot be written.
        const Result<std::shared_ptr<void>> wait =
            windows.waitForShop(QStringLiteral("https://www.quarnholt.example/_global/nubrel/import.asp"), nullptr);
        QVERIFY(!wait);
        // The failure must carry the database's cause so the run has something to tell the user.
        QVERIFY(!wait.failure().cause.isEmpty());
        QVERIFY(!topLevel(QStringLiteral("frmDialogXML")));
    }
    // Checked after away is released: the failed log write left no entry behind, and no message
    // was shown.
    QVERIFY(fixture.logEntries().isEmpty());
    QVERIFY(fixture.dialogs().shown.isEmpty());
}

// Runs the test class with the GermanFormats setting.
TARVOLO_TEST_MAIN(WebShopTargetTest, GermanFormats)

#include "WebShopTargetTest.moc"
