// The web shop client against the local shop server over loopback: request
// documents, the text routines they are made with, the transport, the
// reading of every answer, the internet error throttle, and the article
// panel on the real main window.

#include "MainControls.h"
#include "ShopSim.h"
#include "TestInstall.h"
#include "TestMain.h"
#include "TestPaths.h"

#include "core/app/LocalNames.h"
#include "ui/browser/ArticlePanel.h"
#include "core/db/Database.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/FailureReport.h"
#include "ui/shell/MainWindow.h"
#include "core/shop/ShopClient.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Every built document begins with this declaration. The success-mark rows in answers_data show
// that a shop answer is read differently with and without it.
const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");
// The credential elements the test install contributes to LOGDATA. debugModeMasksSecrets checks
// which of them are masked.
const QString fixedCredentials = QStringLiteral(
    "<locusername>test</locusername><apilogin>Tk4WqZ9pBn3JvY6hMs1Ex</apilogin>"
    "<apipwd>Jq5tRwe_3Nk8ZsTuLmb_h72K</apipwd><apisec>W3wHxXg_jd04EevoTfVvVsQKmEhBwZfLoS</apisec>");

// One adapter with an IPv4 and an IPv6 address, as the byte-exact documents use it.
NetworkAdapterList fixedAdapters()
{
    // The true flag marks the adapter as readable; networkAdapterText builds unreadable ones with
    // false.
    return QList<NetworkAdapter>{{{QStringLiteral("192.168.1.20"), QStringLiteral("fe80::1")},
                                  QStringLiteral("00:1A:2B:3C:4D:5E"), true}};
}

// The identity worked out by hand: points and colons gone, then hex of the
// (ASCII) bytes.
QString expectedIdentity(const QString &networkPart)
{
    QString plain = networkPart + QLatin1Char('|') + LocalUserName() + QLatin1Char('|') + LocalComputerName();
    plain.remove(QLatin1Char('.')).remove(QLatin1Char(':')).remove(QLatin1Char(','));
    return QString::fromLatin1(plain.toLatin1().toHex().toUpper());
}

// Builds the part of an expected document after the action head: the three version elements, the
// close of ACTION, LOGDATA with the identity in CDATA followed by the credentials, then the items
// and the closing DATA tag. vexe is the build's version macro with a V in front.
QString tail(const QString &vdb, const QString &identity, const QString &credentials, const QString &items)
{
    return QStringLiteral("<debugcode></debugcode><vexe>V" TARVOLO_VERSION "</vexe><vapp>A1.2.0</vapp><vdb>")
           + vdb + QStringLiteral("</vdb></ACTION><LOGDATA><locsid><![CDATA[") + identity
           + QStringLiteral("]]></locsid>") + credentials + QStringLiteral("</LOGDATA>") + items
           + QStringLiteral("</DATA>");
}

// Flattens a ShopResult into one comparable string: "text:" plus the text for a text result,
// otherwise "true" or "false". This lets data rows state any result as a QString.
QString describe(const ShopResult &result)
{
    if (result.isText())
        return QStringLiteral("text:") + result.text();
    return result.isTrue() ? QStringLiteral("true") : QStringLiteral("false");
}

// The exchange as a window makes it: the message a failure carries is shown
// through the dialogs service, and a failure reads as false.
ShopResult post(TestInstall &install, ShopClient &shop, const QString &document, const QString &action)
{
    const ShopReply reply = shop.PostShopRequest(document, action);
    if (reply)
        return reply.value();
    // The failure gets a null parent and an empty extra text; whatever it shows lands in the
    // scripted dialogs.
    ReportShopFailure(install.context(), nullptr, reply.failure(), QString());
    return false;
}

// 254 fill characters and a closing Z make 255. Token rows use this as the accepted length, and
// .mid(1) drops one character to get the 254 that triggers K020.
QString token255(QChar fill = QLatin1Char('k')) { return QString(254, fill) + QLatin1Char('Z'); }

struct ShopLogEntry
{
    // One field per log column, in the order of the SELECT.
    QString operation, reference, remark, user, success;
};

// Unlike the update-check helper, this keeps every log entry, in ID order, without checking
// reference or user.
QList<ShopLogEntry> logEntries(TestInstall &install)
{
    QList<ShopLogEntry> entries;
    const auto db = install.db();
    DbRows rows = db->query(QStringLiteral(
        "SELECT Vorgang, VorgangID, Bemerkung, Benutzer, Erfolg FROM db15_LogfileNubrel ORDER BY ID"));
    while (rows.next())
        entries.append({rows.text(QStringLiteral("Vorgang")), rows.text(QStringLiteral("VorgangID")),
                        rows.text(QStringLiteral("Bemerkung")), rows.text(QStringLiteral("Benutzer")),
                        rows.text(QStringLiteral("Erfolg"))});
    return entries;
}

// A loopback port nobody listens on.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free port. Closing right after leaves that port
    // without a listener, so a connection to it is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

void setApiUrl(TestInstall &install, const QString &url)
{
    // The API address is kept in the system record with ID 1; the client posts there.
    install.db()->exec(QStringLiteral("UPDATE db20_System SET ShopApiUrl = ? WHERE ID = ?"),
                       {url, QStringLiteral("1")});
}

// The label's Window colour, which the article panel tests compare with the orange mark and the
// button face.
QColor background(const QLabel *label) { return label->palette().color(QPalette::Window); }

} // namespace

class TestShop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hexEncodeAnsi_data();
    void hexEncodeAnsi();
    void rotateLetters_data();
    void rotateLetters();
    void urlEncode_data();
    void urlEncode();
    void networkAdapterText_data();
    void networkAdapterText();
    void clientIdentity();

    void requestDocuments_data();
    void requestDocuments();
    void missingRecords_data();
    void missingRecords();
    void markupInValuesArrivesUnchanged();
    void orderImportUrl_data();
    void orderImportUrl();

    void transportHeadersAndBody();
    void illFormedDocumentIsSentEmpty();
    void charactersNoDocumentCarriesStayOut_data();
    void charactersNoDocumentCarriesStayOut();
    void answers_data();
    void answers();
    void debugModeMasksSecrets();

    void failedExchanges_data();
    void failedExchanges();
    void answersAreBounded_data();
    void answersAreBounded();
    void answerJustUnderTheLimitIsRead();
    void errorMessageThrottle_data();
    void errorMessageThrottle();
    void errorMessageOncePerQuarterHour();
    void tlsCertificatesAreVerified();

    void articlePanel_data();
    void articlePanel();
    void articlePanelShopFails();
    void articlePanelInternetOff();
};

// ---------------------------------------------------------------- text routines

void TestShop::hexEncodeAnsi_data()
{
    // Each character becomes one byte of the Windows-1252 code page, written as two uppercase hex
    // digits. A character the page lacks becomes "?", that is 3F, and empty text gives empty hex.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    QTest::newRow("letters and bar") << QStringLiteral("abc|") << QStringLiteral("6162637C");
    QTest::newRow("tab has a leading zero") << QStringLiteral("\t") << QStringLiteral("09");
    QTest::newRow("umlaut is one byte") << QStringLiteral("ä") << QStringLiteral("E4");
    QTest::newRow("euro from the 80 row") << QStringLiteral("€Ÿ") << QStringLiteral("809F");
    QTest::newRow("outside the code page") << QStringLiteral("→") << QStringLiteral("3F");
    QTest::newRow("empty") << QString() << QString();
}

void TestShop::hexEncodeAnsi()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QCOMPARE(HexEncodeAnsi(text), hex);
}

void TestShop::rotateLetters_data()
{
    // Only the ASCII letters move, 13 places within their case: a to n, m to z, n to a, X to K.
    // Digits, blanks, punctuation and umlauts stay as they are.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rotated");
    QTest::newRow("both cases") << QStringLiteral("abcXYZ") << QStringLiteral("nopKLM");
    QTest::newRow("edges of the halves") << QStringLiteral("mnMNazAZ") << QStringLiteral("zaZAnmNM");
    QTest::newRow("digits, blanks, punctuation") << QStringLiteral("0 9|-_.,'") << QStringLiteral("0 9|-_.,'");
    QTest::newRow("umlauts stay") << QStringLiteral("äöüßÄ") << QStringLiteral("äöüßÄ");
    // "→" first becomes "?" in the code page and is then left alone, so "→x" gives "?k".
    QTest::newRow("outside the code page") << QStringLiteral("→x") << QStringLiteral("?k");
}

void TestShop::rotateLetters()
{
    QFETCH(QString, text);
    QFETCH(QString, rotated);
    QCOMPARE(RotateLetters(text), rotated);
    // Rotating twice gives the text back, except where a character was lost to "?".
    if (!text.contains(QChar(0x2192))) // "→" is lost to "?" on the way
        QCOMPARE(RotateLetters(rotated), text);
}

void TestShop::urlEncode_data()
{
    // Letters and digits stay and a blank becomes "+". Every other character, the marks - _ . ~
    // included, becomes "%" plus its code-page byte in uppercase hex: Ä is %C4, € is %80, and a
    // character outside the page is %3F.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("blank between letters") << QStringLiteral("a b") << QStringLiteral("a+b");
    QTest::newRow("A umlaut") << QStringLiteral("Ä") << QStringLiteral("%C4");
    QTest::newRow("u umlaut") << QStringLiteral("ü") << QStringLiteral("%FC");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("letters and digits stay") << QStringLiteral("Az09") << QStringLiteral("Az09");
    QTest::newRow("marks are escaped") << QStringLiteral("-_.~<=\"") << QStringLiteral("%2D%5F%2E%7E%3C%3D%22");
    QTest::newRow("line break") << QStringLiteral("\r\n") << QStringLiteral("%0D%0A");
    QTest::newRow("euro") << QStringLiteral("€") << QStringLiteral("%80");
    QTest::newRow("outside the code page") << QStringLiteral("→") << QStringLiteral("%3F");
}

void TestShop::urlEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(UrlEncode(text), encoded);
}

void TestShop::networkAdapterText_data()
{
    // Adapters as "address address|MAC", "!" for one that cannot be read.
    QTest::addColumn<bool>("queryFails");
    QTest::addColumn<QStringList>("adapters");
    QTest::addColumn<QString>("text");
    // Each readable adapter adds its addresses joined by one blank, then "|", its MAC and "|". A
    // failed query gives this fallback alone, without a trailing bar, while no adapter at all
    // gives empty text.
    const QString fallback = QStringLiteral("255255255255|000000000000");
    QTest::newRow("no adapter") << false << QStringList() << QString();
    QTest::newRow("addresses joined by one blank")
        << false << QStringList{QStringLiteral("10.0.0.5 fe80::1a2b|00:1A:2B:3C:4D:5E")}
        << QStringLiteral("10.0.0.5 fe80::1a2b|00:1A:2B:3C:4D:5E|");
    QTest::newRow("two adapters")
        << false << QStringList{QStringLiteral("10.0.0.5|00:00:00:00:00:01"), QStringLiteral("10.0.0.6|00:00:00:00:00:02")}
        << QStringLiteral("10.0.0.5|00:00:00:00:00:01|10.0.0.6|00:00:00:00:00:02|");
    QTest::newRow("query fails") << true << QStringList() << fallback;
    // An unreadable adapter replaces what was gathered before it with the fallback, and adapters
    // after it are added as usual. The first adapter's text is gone and the result ends with the
    // third entry's text.
    QTest::newRow("unreadable adapter, then a good one")
        << false << QStringList{QStringLiteral("10.0.0.5|00:00:00:00:00:01"), QStringLiteral("!"), QStringLiteral("10.0.0.6|00:00:00:00:00:02")}
        << fallback + QStringLiteral("10.0.0.6|00:00:00:00:00:02|");
}

void TestShop::networkAdapterText()
{
    QFETCH(bool, queryFails);
    QFETCH(QStringList, adapters);
    QFETCH(QString, text);
    NetworkAdapterList list;
    if (!queryFails) {
        // An assigned list, even an empty one, means the query worked. The list left
        // default-constructed means it failed.
        list = QList<NetworkAdapter>();
        for (const QString &adapter : std::as_const(adapters)) {
            if (adapter == QLatin1String("!")) {
                // No addresses, no MAC, and false for an adapter that could not be read.
                list->append({{}, {}, false});
                continue;
            }
            const QStringList parts = adapter.split(QLatin1Char('|'));
            // A row names several addresses separated by blanks before the bar.
            list->append({parts.at(0).split(QLatin1Char(' ')), parts.at(1), true});
        }
    }
    QCOMPARE(NetworkAdapterText(list), text);
}

void TestShop::clientIdentity()
{
    TestInstall install;
    ShopClient shop(install.context());
    shop.adapters = fixedAdapters;
    const QString identity = shop.ClientIdentity();
    // The identity for the fixed adapters equals the one worked out by hand. The literal prefix
    // below checks that hand-made value against hex written out in full.
    QCOMPARE(identity, expectedIdentity(QStringLiteral("192.168.1.20 fe80::1|00:1A:2B:3C:4D:5E|")));
    QVERIFY(identity.startsWith(QLatin1String("3139323136383132302066653830317C")));  // "192168120 fe801|"
    QCOMPARE(identity, identity.toUpper());

    shop.adapters = [] { return NetworkAdapterList(QList<NetworkAdapter>()); };
    QVERIFY(shop.ClientIdentity().startsWith(QLatin1String("7C"))); // empty network part: "|" first
    shop.adapters = [] { return NetworkAdapterList(); };
    // A failed query puts the fallback network part into the identity.
    QCOMPARE(shop.ClientIdentity(), expectedIdentity(QStringLiteral("255255255255|000000000000")));
}

// ---------------------------------------------------------------- documents

void TestShop::requestDocuments_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("actionText");
    QTest::addColumn<QString>("itemsText");
    // In the head, after do come doanr in CDATA for GetArticle, dopwd and dologin for GetToken,
    // then doknr, then dotok in CDATA for SendNubrel only, and last doktypus.
    QTest::addColumn<QString>("head"); // empty: no document at all
    QTest::addColumn<QString>("items");

    // OrderItem yields one ITEM with ANR, M, ScanID, U and D in that order. The caller wraps it in
    // ITEMS itself.
    const QString order = QStringLiteral("<ITEMS>") + ShopClient::OrderItem(QStringLiteral("4711"), QStringLiteral("3"),
                                                                            QStringLiteral("17"), QStringLiteral("default"),
                                                                            QStringLiteral("16.02.2008"))
                          + QStringLiteral("</ITEMS>");
    QTest::newRow("SendNubrel") << "SendNubrel" << QString() << order
                                << QStringLiteral("<DATA><ACTION><do>SendNubrel</do><doknr>12345</doknr><dotok><![CDATA[gbxra]]></dotok><doktypus>F</doktypus>")
                                << QStringLiteral("<ITEMS><ITEM><ANR>4711</ANR><M>3</M><ScanID>17</ScanID><U>default</U><D>16.02.2008</D></ITEM></ITEMS>");
    QTest::newRow("GetUpdates") << "GetUpdates" << QString() << QString()
                                << QStringLiteral("<DATA><ACTION><do>GetUpdates</do><doknr>12345</doknr><doktypus>F</doktypus>") << QString();
    QTest::newRow("GetUpdatesAmIOld") << "GetUpdatesAmIOld" << QString() << QString()
                                      << QStringLiteral("<DATA><ACTION><do>GetUpdatesAmIOld</do><doknr>12345</doknr><doktypus>F</doktypus>") << QString();
    QTest::newRow("GetArticle") << "GetArticle" << QStringLiteral("4711-A") << QString()
                                << QStringLiteral("<DATA><ACTION><do>GetArticle</do><doanr><![CDATA[4711-A]]></doanr><doknr>12345</doknr><doktypus>F</doktypus>") << QString();
    // TokenActionText rotates the letters of password and login: "Geheim7" goes out as "Trurvz7"
    // and "K-12345" as "X-12345".
    QTest::newRow("GetToken") << "GetToken" << ShopClient::TokenActionText(QStringLiteral("Geheim7"), QStringLiteral("K-12345"))
                              << QString()
                              << QStringLiteral("<DATA><ACTION><do>GetToken</do><dopwd>Trurvz7</dopwd><dologin>X-12345</dologin><doknr>12345</doknr><doktypus>F</doktypus>") << QString();
    // SuggestionItemsText drops the apostrophes and yields one CDATA ITEM with no ITEMS around it.
    QTest::newRow("SendImprove without ITEMS around ITEM")
        << "SendImprove" << QString() << ShopClient::SuggestionItemsText(QStringLiteral("Bitte 'mehr' Farben"))
        << QStringLiteral("<DATA><ACTION><do>SendImprove</do><doknr>12345</doknr><doktypus>F</doktypus>")
        << QStringLiteral("<ITEM><![CDATA[Bitte mehr Farben]]></ITEM>");
    // An action the builder does not know gives no document at all.
    QTest::newRow("unknown action") << "SendOrder" << QString() << QString() << QString() << QString();
}

void TestShop::requestDocuments()
{
    QFETCH(QString, action);
    QFETCH(QString, actionText);
    QFETCH(QString, itemsText);
    QFETCH(QString, head);
    QFETCH(QString, items);

    TestInstall install;
    // The expected documents use 12345, F and gbxra from the middle row, not 99999 from the first
    // row or 00000 from the last row, which has SetupStatus 0.
    install.addSettingsRow({{QStringLiteral("KNR"), QStringLiteral("99999")}, {QStringLiteral("KTypus"), QStringLiteral("P")}});
    // the newest row of this computer counts
    install.addSettingsRow({{QStringLiteral("KNR"), QStringLiteral("12345")}, {QStringLiteral("KTypus"), QStringLiteral("F")},
                            {QStringLiteral("XML_Graphity"), QStringLiteral("gbxra")}});
    install.addSettingsRow({{QStringLiteral("KNR"), QStringLiteral("00000")}, {QStringLiteral("SetupStatus"), QStringLiteral("0")}});
    ShopClient shop(install.context());
    shop.adapters = fixedAdapters;

    // value() is taken for every row; for the unknown action it is a null string.
    const QString document = shop.BuildShopRequest(action, actionText, itemsText).value();
    if (head.isEmpty()) {
        QVERIFY(document.isNull());
        return;
    }
    const QString identity = expectedIdentity(QStringLiteral("192.168.1.20 fe80::1|00:1A:2B:3C:4D:5E|"));
    // declaration, head and tail, with vdb 1.0.0 from the install's system record.
    QCOMPARE(document, declaration + head + tail(QStringLiteral("1.0.0"), identity, fixedCredentials, items));
    // The whole document is one line.
    QVERIFY(!document.contains(QLatin1Char('\n')));
    // Serializing through ShopXml returns the same text, so the built document is already in the
    // form the serializer writes.
    QCOMPARE(ShopXml::serialize(document), document);
}

void TestShop::missingRecords_data()
{
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("vdb");
    QTest::addColumn<QString>("credentials");
    // Without a system record, vdb is "-" and LOGDATA keeps only the local user name; the customer
    // values fall back to "-" and the type to P.
    QTest::newRow("no settings row, no system record")
        << false << QStringLiteral("<doknr>-</doknr><dotok><![CDATA[-]]></dotok><doktypus>P</doktypus>") << QStringLiteral("-")
        << QStringLiteral("<locusername>test</locusername><apilogin></apilogin><apipwd></apipwd><apisec></apisec>");
    // A settings row whose columns are null gives the same elements, present but empty.
    QTest::newRow("empty columns give empty values")
        << true << QStringLiteral("<doknr></doknr><dotok><![CDATA[]]></dotok><doktypus></doktypus>") << QStringLiteral("1.0.0")
        << fixedCredentials;
}

void TestShop::missingRecords()
{
    QFETCH(bool, withSettings);
    QFETCH(QString, head);
    QFETCH(QString, vdb);
    QFETCH(QString, credentials);

    TestInstall install;
    if (withSettings)
        install.addSettingsRow({{QStringLiteral("KNR"), QVariant()}, {QStringLiteral("KTypus"), QVariant()},
                                {QStringLiteral("XML_Graphity"), QVariant()}});
    else
        install.db()->exec(QStringLiteral("DELETE FROM db20_System"));
    ShopClient shop(install.context());
    shop.adapters = fixedAdapters;
    QCOMPARE(shop.BuildShopRequest(QStringLiteral("SendNubrel"), QString(), QString()).value(),
             declaration + QStringLiteral("<DATA><ACTION><do>SendNubrel</do>") + head
                 + tail(vdb, expectedIdentity(QStringLiteral("192.168.1.20 fe80::1|00:1A:2B:3C:4D:5E|")), credentials, QString()));
}

void TestShop::markupInValuesArrivesUnchanged()
{
    TestInstall install;
    // Values with "&", "<" and the CDATA terminator "]]>", which would break a document if copied
    // into it as they are.
    const QString knr = QStringLiteral("K&<1]]>2");
    const QString token = QStringLiteral("t]]>k&<");
    install.addSettingsRow({{QStringLiteral("KNR"), knr}, {QStringLiteral("XML_Graphity"), token}});
    ShopSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    sim.useIn(install);
    ShopClient shop(install.context());

    const QString article = QStringLiteral("A&B<1]]>");
    const QString suggestion = QStringLiteral("Idee: a]]>b & <c> ü");
    const QString order = QStringLiteral("<ITEMS>")
                          + ShopClient::OrderItem(article, QStringLiteral("3"), QStringLiteral("17"), QStringLiteral("d<f"),
                                                  QStringLiteral("16.02.2008"))
                          + QStringLiteral("</ITEMS>");
    const QString documents[] = {shop.BuildShopRequest(QStringLiteral("SendNubrel"), QString(), order).value(),
                                 shop.BuildShopRequest(QStringLiteral("SendImprove"), QString(),
                                                       ShopClient::SuggestionItemsText(suggestion)).value(),
                                 shop.BuildShopRequest(QStringLiteral("GetArticle"), article, QString()).value()};
    // Each document must parse to its end without an XML error.
    for (const QString &document : documents) {
        QXmlStreamReader reader(document);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    }
    // The order answers with a transfer code and the suggestion with plain success; the article
    // answer is not checked.
    QVERIFY(post(install, shop, documents[0], QStringLiteral("SendNubrel")).isText());
    QVERIFY(post(install, shop, documents[1], QStringLiteral("SendImprove")).isTrue());
    post(install, shop, documents[2], QStringLiteral("GetArticle"));

    const QList<QJsonObject> received = sim.requests();
    QCOMPARE(received.size(), 3);
    // The local server marks each document as well formed and hands back the values it parsed.
    // These must equal the originals character for character.
    for (const QJsonObject &request : received)
        QVERIFY(request.value(QStringLiteral("wellFormed")).toBool());
    const QJsonObject values = received[0].value(QStringLiteral("values")).toObject();
    QCOMPARE(values.value(QStringLiteral("DATA/ACTION/doknr")).toString(), knr);
    QCOMPARE(values.value(QStringLiteral("DATA/ACTION/dotok")).toString(), token);
    const QJsonObject item = received[0].value(QStringLiteral("items")).toArray().at(0).toObject();
    QCOMPARE(item.value(QStringLiteral("ANR")).toString(), article);
    QCOMPARE(item.value(QStringLiteral("U")).toString(), QStringLiteral("d<f"));
    QCOMPARE(received[1].value(QStringLiteral("items")).toArray().at(0).toString(), suggestion);
    QCOMPARE(received[2].value(QStringLiteral("values")).toObject().value(QStringLiteral("DATA/ACTION/doanr")).toString(), article);
    // None of the three exchanges showed anything.
    QVERIFY(install.dialogs.shown.isEmpty());
}

void TestShop::orderImportUrl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("start");
    // A host without scheme gets https and the fixed import path; the code follows id= and the
    // client identity follows sid=.
    QTest::newRow("host name") << "www.quarnholt.example" << "A1B"
                               << "https://www.quarnholt.example/_global/nubrel/import.asp?id=A1B&sid=";
    // Here the code is percent-encoded with %20 for a blank, not UrlEncode's "+": "&" becomes %26,
    // "=" %3D and "#" %23.
    QTest::newRow("failure value, markup encoded") << "www.quarnholt.example" << "Falsch&x=1 #"
                                                   << "https://www.quarnholt.example/_global/nubrel/import.asp?id=Falsch%26x%3D1%20%23&sid=";
    // A host that already has a scheme and a port keeps both.
    QTest::newRow("local shop with scheme and port") << "http://127.0.0.1:8080" << "101"
                                                     << "http://127.0.0.1:8080/_global/nubrel/import.asp?id=101&sid=";
}

void TestShop::orderImportUrl()
{
    QFETCH(QString, host);
    QFETCH(QString, code);
    QFETCH(QString, start);
    TestInstall install;
    install.db()->exec(QStringLiteral("UPDATE db20_System SET ShopWebHost = ? WHERE ID = '1'"), {host});
    ShopClient shop(install.context());
    shop.adapters = fixedAdapters;
    QCOMPARE(shop.OrderImportUrl(code), start + shop.ClientIdentity());
}

// ---------------------------------------------------------------- transport and answers

void TestShop::transportHeadersAndBody()
{
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    sim.useIn(install);
    ShopClient shop(install.context());
    // After useIn the client posts to the local server's API address.
    QCOMPARE(shop.ShopApiUrl(), sim.apiUrl());
    const QString document = shop.BuildShopRequest(QStringLiteral("SendImprove"), QString(),
                                                   ShopClient::SuggestionItemsText(QStringLiteral("Größere Schrift, bitte.\r\nDanke"))).value();
    QVERIFY(post(install, shop, document, QStringLiteral("SendImprove")).isTrue());

    const QJsonObject request = sim.requests().value(0);
    QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/_global/api/send.asp"));
    QStringList names;
    QString encoding;
    // Header names are compared in lower case; the value of the header named encoding is kept for
    // the check below.
    for (const QJsonValue &header : request.value(QStringLiteral("headers")).toArray()) {
        names << header.toArray().at(0).toString().toLower();
        if (names.last() == QLatin1String("encoding"))
            encoding = header.toArray().at(1).toString();
    }
    QVERIFY(names.contains(QStringLiteral("content-type")));
    // Content-Type must come before the encoding header.
    QVERIFY(names.indexOf(QStringLiteral("content-type")) < names.indexOf(QStringLiteral("encoding")));
    QCOMPARE(encoding, QStringLiteral("UTF-8"));
    // Everything goes out as built; the line break arrives as CR LF (its
    // carriage return stands between two CDATA sections as a reference).
    const QString sent = document;
    // The body is "name=" followed by the UrlEncode form of the whole document.
    QCOMPARE(request.value(QStringLiteral("body")).toString(), QStringLiteral("name=") + UrlEncode(sent));
    // ö and ß travel as their single code-page bytes, %F6 and %DF.
    QVERIFY(request.value(QStringLiteral("body")).toString().contains(QLatin1String("Gr%F6%DFere+Schrift")));
    // The document the server decodes equals the one built, and the parsed item keeps the CR LF.
    QCOMPARE(request.value(QStringLiteral("document")).toString(), sent);
    QCOMPARE(request.value(QStringLiteral("items")).toArray(),
             QJsonArray{QStringLiteral("Größere Schrift, bitte.\r\nDanke")});
}

void TestShop::charactersNoDocumentCarriesStayOut_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("actionText");
    QTest::addColumn<QString>("itemsText");
    QTest::addColumn<QString>("path"); // the value that arrives, and what it holds
    QTest::addColumn<QString>("arrives");

    // Control characters are dropped from every field: GS from an article number, ESC from the
    // password before rotation, and BEL and U+FFFF from a suggestion. The suggestion's bare LF
    // arrives as CR LF.
    QTest::newRow("article lookup") << "GetArticle" << QStringLiteral("01\u001D4711") << QString()
                                    << "DATA/ACTION/doanr" << "014711";
    QTest::newRow("token") << "GetToken" << ShopClient::TokenActionText(QStringLiteral("ge\u001Bheim"), QStringLiteral("12345"))
                           << QString() << "DATA/ACTION/dopwd" << RotateLetters(QStringLiteral("geheim"));
    QTest::newRow("suggestion") << "SendImprove" << QString()
                                << ShopClient::SuggestionItemsText(QStringLiteral("Mehr\u0007 Farben\nbitte\uFFFF"))
                                << "DATA/ITEM" << "Mehr Farben\r\nbitte";
}

// A control character in any request stays out of the document: the shop
// reads everything else instead of an empty request.
void TestShop::charactersNoDocumentCarriesStayOut()
{
    QFETCH(QString, action);
    QFETCH(QString, actionText);
    QFETCH(QString, itemsText);
    QFETCH(QString, path);
    QFETCH(QString, arrives);
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    sim.useIn(install);
    ShopClient shop(install.context());
    // The post's result is not checked, only what the server received.
    post(install, shop, shop.BuildShopRequest(action, actionText, itemsText).value(), action);
    const QJsonObject request = sim.requests().value(0);
    QVERIFY(request.value(QStringLiteral("wellFormed")).toBool());
    QCOMPARE(request.value(QStringLiteral("values")).toObject().value(path).toString(), arrives);
}

void TestShop::illFormedDocumentIsSentEmpty()
{
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    sim.useIn(install);
    ShopClient shop(install.context());
    // A raw "&" inside ANR makes the built document ill formed.
    const QString broken = shop.BuildShopRequest(QStringLiteral("SendNubrel"), QString(),
                                                 QStringLiteral("<ITEMS><ITEM><ANR>A&B</ANR></ITEM></ITEMS>")).value();
    const ShopReply reply = shop.PostShopRequest(broken, QStringLiteral("SendNubrel"));
    QVERIFY(!reply);
    // The body holds "name=" with nothing after it.
    QCOMPARE(sim.requests().value(0).value(QStringLiteral("body")).toString(), QStringLiteral("name="));
    // the shop's answer travels back for the order to tell; the client tells nothing
    QVERIFY(!reply.failure().cause.isEmpty());
    // Answered means the shop did reply. toTell false means this failure carries nothing to show.
    QCOMPARE(reply.failure().delivery, ShopDelivery::Answered);
    QVERIFY(!reply.failure().toTell());
}

void TestShop::answers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("actionText");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("privateShop");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("messageText"); // "*": any text; empty: no message
    QTest::addColumn<QString>("remark");      // the event log entry, empty: none

    // answer gives the server a raw reply text for one action; payload sets the text the token
    // request returns. account is one login the server accepts, of type P with a 255-character
    // token.
    const auto answer = [](const char *action, const QString &text) {
        return QJsonObject{{QStringLiteral("answers"), QJsonObject{{QString::fromLatin1(action), text}}}};
    };
    const auto payload = [](const QString &text) { return QJsonObject{{QStringLiteral("tokenPayload"), text}}; };
    const QJsonObject account{{QStringLiteral("accounts"),
                               QJsonArray{QJsonObject{{QStringLiteral("login"), QStringLiteral("K-12345")},
                                                      {QStringLiteral("password"), QStringLiteral("Geheim7")},
                                                      {QStringLiteral("type"), QStringLiteral("P")},
                                                      {QStringLiteral("token"), token255()},
                                                      {QStringLiteral("knr"), QStringLiteral("12345")},
                                                      {QStringLiteral("name"), QStringLiteral("Muster & Söhne")}}}}};
    const QString rightLogin = ShopClient::TokenActionText(QStringLiteral("Geheim7"), QStringLiteral("K-12345"));
    // The same login with the password's first letter in lower case, which the server rejects.
    const QString wrongLogin = ShopClient::TokenActionText(QStringLiteral("geheim7"), QStringLiteral("K-12345"));
    // The remark prefix of failed orders and refused update checks; with these answers nothing
    // follows the colon.
    const QString k003 = QStringLiteral("SendNubrel schlug fehl XML[err-K003]: ");
    const QString noOptions;
    const QStringList none;

    // A code in the answer comes back as text.
    QTest::newRow("order: transfer code") << "SendNubrel" << noOptions << QJsonObject{{QStringLiteral("code"), QStringLiteral("A1B")}}
                                          << none << false << "text:A1B" << QString() << QString();
    QTest::newRow("order: ok without code") << "SendNubrel" << noOptions << answer("SendNubrel", QStringLiteral("<DATA><result>ok</result></DATA>"))
                                            << none << false << "true" << QString() << QString();
    // A success mark inside RESULT counts only when the answer starts with the XML declaration.
    // The same answer without it fails with K003.
    QTest::newRow("order: success mark after declaration")
        << "SendNubrel" << noOptions
        << answer("SendNubrel", declaration + QStringLiteral("<DATA><RESULT><success>ok</success></RESULT></DATA>"))
        << none << false << "true" << QString() << QString();
    QTest::newRow("order: success mark without declaration")
        << "SendNubrel" << noOptions << answer("SendNubrel", QStringLiteral("<DATA><RESULT><success>ok</success></RESULT></DATA>"))
        << none << false << "false" << QString() << k003;
    // a refused order is told by the order itself (no box here), the log has it
    QTest::newRow("order: refused") << "SendNubrel" << noOptions << QJsonObject() << QStringList{QStringLiteral("--refuse")} << false
                                    << "false" << QString() << k003;
    // an answer that is no shop answer leaves the order's fate open: the
    // order itself says so (no box here), the log has it
    QTest::newRow("order: garbage") << "SendNubrel" << noOptions << QJsonObject() << QStringList{QStringLiteral("--garbage")} << false
                                    << "false" << QString() << k003;
    // An answer sent in UTF-8 fails the order with K003, just like garbage.
    QTest::newRow("order: UTF-8 answer") << "SendNubrel" << noOptions << QJsonObject() << QStringList{QStringLiteral("--utf8")} << false
                                         << "false" << QString() << k003;
    QTest::newRow("update: current") << "GetUpdatesAmIOld" << noOptions << QJsonObject() << none << false << "text:current"
                                     << QString() << QString();
    // Everything after the opening version tag up to the end comes back, closing DATA tag
    // included.
    QTest::newRow("update: current</DATA>")
        << "GetUpdatesAmIOld" << noOptions << answer("GetUpdatesAmIOld", QStringLiteral("<DATA><result>ok</result><version>current</version></DATA>"))
        << none << false << "text:current</DATA>" << QString() << QString();
    QTest::newRow("update: newer version") << "GetUpdatesAmIOld" << noOptions << QJsonObject{{QStringLiteral("version"), QStringLiteral("1.2.3")}}
                                           << none << false << "text:1.2.3" << QString() << QString();
    // A refused update check shows one critical box, whose text this row leaves open, and logs
    // K003.
    QTest::newRow("update: refused") << "GetUpdatesAmIOld" << noOptions << QJsonObject() << QStringList{QStringLiteral("--refuse")}
                                     << false << "false" << "*" << k003;
    // GetUpdates hands back the whole answer document as text.
    QTest::newRow("updates: whole answer") << "GetUpdates" << noOptions << QJsonObject() << none << false
                                           << "text:<DATA><result>ok</result><version>current</version></DATA>" << QString() << QString();
    QTest::newRow("article: found")
        << "GetArticle" << QStringLiteral("4711")
        << QJsonObject{{QStringLiteral("articles"), QJsonObject{{QStringLiteral("4711"), QStringLiteral("Schraube|M6x20|Stahl|E|1|10|100|K")}}}}
        << none << false << "text:Schraube|M6x20|Stahl|E|1|10|100|K" << QString() << QString();
    // An unknown article gives false, with no box and no log.
    QTest::newRow("article: notfound") << "GetArticle" << QStringLiteral("4711") << QJsonObject() << none << false << "false"
                                       << QString() << QString();
    QTest::newRow("suggestion: success") << "SendImprove" << noOptions << QJsonObject() << none << false << "true" << QString() << QString();
    // The success text must match exactly: a trailing CR LF makes the result false, still without
    // box or log.
    QTest::newRow("suggestion: not exactly the success text")
        << "SendImprove" << noOptions << answer("SendImprove", QStringLiteral("<DATA><RESULT>success</RESULT></DATA>\r\n"))
        << none << false << "false" << QString() << QString();
    QTest::newRow("suggestion: UTF-8 answer") << "SendImprove" << noOptions << QJsonObject() << QStringList{QStringLiteral("--utf8")}
                                              << false << "false" << QString() << QString();

    // An accepted login returns suc, the shop type, the token, the customer number and the name,
    // joined by bars. The name keeps its "&" and umlaut.
    QTest::newRow("token: accepted") << "GetToken" << rightLogin << account << none << false
                                     << QStringLiteral("text:suc|P|") + token255() + QStringLiteral("|12345|Muster & Söhne")
                                     << QString() << QString();
    // Token errors come back as text beginning "err|" rather than as false, and each writes its
    // own log remark.
    QTest::newRow("token: K016 empty payload") << "GetToken" << rightLogin << payload(QString()) << none << false
                                               << "text:err|Fehlerhafter Rückgabewert des Strings bei Anforderung des Webshop-Tokens. err#02555-lok"
                                               << QString() << "GetToken schlug fehl XML[err-K016]: ";
    const QString k017 = QStringLiteral("text:err|Fehlerhafter Rückgabewert des Arrays bei Anforderung des Webshop-Tokens. err#02556-lok");
    const QString k017remark = QStringLiteral("GetToken schlug fehl Rückgabe ist kein Array XML[err-K017]: ");
    // A payload must have exactly five fields; four or six give K017.
    QTest::newRow("token: K017 four fields") << "GetToken" << rightLogin << payload(QStringLiteral("acc|F|") + token255() + QStringLiteral("|12345"))
                                             << none << false << k017 << QString() << k017remark;
    QTest::newRow("token: K017 six fields") << "GetToken" << rightLogin << payload(QStringLiteral("acc|F|") + token255() + QStringLiteral("|12345|Name|x"))
                                            << none << false << k017 << QString() << k017remark;
    QTest::newRow("token: K018 lock-out") << "GetToken" << rightLogin << account << QStringList{QStringLiteral("--lockout")} << false
                                          << "text:err|Mehr als 20 fehlerhafte Zugriffsversuche. Die Schnittstelle wurde für 12 Stunden gesperrt. err#02557-lok"
                                          << QString() << "GetToken schlug fehl, Sperre > 25 Fehl-Zugriffe, XML[err-K018]: ";
    // The rejected-login text follows the Shop kind given to the constructor: for the company shop
    // it names the customer number, for the private shop the login name.
    QTest::newRow("token: K019 company shop") << "GetToken" << wrongLogin << account << none << false
                                              << "text:err|Ihre Kunden-Nummer und das Passwort sind nicht gültig. err#02558-lok"
                                              << QString() << "GetToken schlug fehl, Logindaten falsch, XML[err-K019]: ";
    QTest::newRow("token: K019 private shop") << "GetToken" << wrongLogin << account << none << true
                                              << "text:err|Ihr Loginname und das Passwort sind nicht gültig. err#02558-lok"
                                              << QString() << "GetToken schlug fehl, Logindaten falsch, XML[err-K019]: ";
    const QString k020 = QStringLiteral("text:err|Fehlerhafter Rückgabewert Wertfehler des Webshop-Tokens. err#02559-lok");
    const QString k020remark = QStringLiteral("GetToken schlug fehl, Wertfehler des Webshop-Tokens XML[err-K020]: ");
    // A 254-character token and an unknown shop type X both give K020.
    QTest::newRow("token: K020 254 characters") << "GetToken" << rightLogin
                                                << payload(QStringLiteral("acc|F|") + token255().mid(1) + QStringLiteral("|12345|Name"))
                                                << none << false << k020 << QString() << k020remark;
    QTest::newRow("token: K020 shop type") << "GetToken" << rightLogin
                                           << payload(QStringLiteral("acc|X|") + token255() + QStringLiteral("|12345|Name"))
                                           << none << false << k020 << QString() << k020remark;
    // An unknown status word gives true, with nothing shown or logged.
    QTest::newRow("token: unknown status word") << "GetToken" << rightLogin << payload(QStringLiteral("zzz||||"))
                                                << none << false << "true" << QString() << QString();
}

void TestShop::answers()
{
    QFETCH(QString, action);
    QFETCH(QString, actionText);
    QFETCH(QJsonObject, data);
    QFETCH(QStringList, options);
    QFETCH(bool, privateShop);
    QFETCH(QString, result);
    QFETCH(QString, messageText);
    QFETCH(QString, remark);

    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(data, options), qPrintable(sim.error()));
    sim.useIn(install);

    // The rejected-login text follows the shop the user logs in to.
    ShopClient shop(install.context(), nullptr, privateShop ? ShopClient::Shop::Private : ShopClient::Shop::Company);
    // Only SendImprove gets items, one plain suggestion.
    const QString items = action == QLatin1String("SendImprove")
                              ? ShopClient::SuggestionItemsText(QStringLiteral("Mehr Farben"))
                              : QString();
    const QString document = shop.BuildShopRequest(action, actionText, items).value();
    QCOMPARE(describe(post(install, shop, document, action)), result);

    // An empty messageText means no dialog at all. Otherwise there must be exactly one critical
    // export-failure box, its text compared unless the row says "*".
    if (messageText.isEmpty()) {
        QVERIFY2(install.dialogs.shown.isEmpty(), qPrintable(install.dialogs.texts().join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(install.dialogs.shown.size(), 1);
        QCOMPARE(install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
        QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Datenexport in den Webshop schlug fehl."));
        if (messageText != QLatin1String("*"))
            QCOMPARE(install.dialogs.shown[0].text, messageText);
    }
    const QList<ShopLogEntry> entries = logEntries(install);
    if (remark.isEmpty()) {
        QVERIFY(entries.isEmpty());
    } else {
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].remark, remark);
        QCOMPARE(entries[0].operation, QStringLiteral("modExport"));
        // The reference is the computer name cut to 49 characters.
        QCOMPARE(entries[0].reference, LocalComputerName().left(49));
        QCOMPARE(entries[0].user, QStringLiteral("-VB"));
        QCOMPARE(entries[0].success, QStringLiteral("0"));
    }
}

void TestShop::debugModeMasksSecrets()
{
    TestInstall install;
    // A token of 'q's, so that its leading 40 characters and their rotation can be searched for in
    // every shown text.
    const QString token = token255(QLatin1Char('q'));
    ShopSim sim;
    QVERIFY2(sim.start(QJsonObject{{QStringLiteral("accounts"),
                                    QJsonArray{QJsonObject{{QStringLiteral("login"), QStringLiteral("K-12345")},
                                                           {QStringLiteral("password"), QStringLiteral("Geheim7")},
                                                           {QStringLiteral("token"), token},
                                                           {QStringLiteral("knr"), QStringLiteral("12345")},
                                                           {QStringLiteral("name"), QStringLiteral("Muster")}}}}}),
             qPrintable(sim.error()));
    sim.useIn(install);
    // A stored token the order request carries in dotok; it must show only as *****.
    install.addSettingsRow({{QStringLiteral("XML_Graphity"), QStringLiteral("StoredToken")}});
    // In debug mode the client shows request and answer texts in boxes through the dialogs
    // service.
    install.context().switches.DebugMode = true;
    ShopClient shop(install.context());

    const QString document = shop.BuildShopRequest(QStringLiteral("GetToken"),
                                                   ShopClient::TokenActionText(QStringLiteral("Geheim7"), QStringLiteral("K-12345")),
                                                   QString()).value();
    // The token request succeeds; with no type in the server's account the answer carries F.
    QVERIFY(post(install, shop, document, QStringLiteral("GetToken")).text().startsWith(QLatin1String("suc|F|")));
    // The order's result is not checked; only its texts count.
    post(install, shop, shop.BuildShopRequest(QStringLiteral("SendNubrel"), QString(), QString()).value(), QStringLiteral("SendNubrel"));

    const QStringList texts = install.dialogs.texts();
    // request, answer, 52, 53, 54, 55; then request and answer of the order
    QCOMPARE(texts.size(), 8);
    QVERIFY(texts[0].startsWith(declaration));
    QVERIFY(texts[0].contains(QLatin1String("<apipwd>*****</apipwd><apisec>*****</apisec>")));
    QVERIFY(texts[0].contains(QLatin1String("<dopwd>*****</dopwd><dologin>*****</dologin>")));
    // The API login stays readable while password and secret are masked.
    QVERIFY(texts[0].contains(QLatin1String("<apilogin>Tk4WqZ9pBn3JvY6hMs1Ex</apilogin>")));
    QVERIFY(texts[2].startsWith(QLatin1String("52 <DATA><RESULT><code><![CDATA[")));
    // In the numbered line after the answer, the token field shows as *****.
    QVERIFY(texts[3].startsWith(QLatin1String("53 acc|F|*****|")));
    QVERIFY(texts[4].startsWith(QLatin1String("54 ")));
    QCOMPARE(texts[5], QStringLiteral("55 4"));
    // The order request masks the stored token.
    QVERIFY(texts[6].contains(QLatin1String("<dotok>*****</dotok>")));
    for (const QString &text : texts) {
        // Each secret is looked for as it is and, for login data and token, in rotated form. The
        // token's first 40 characters are enough to catch a partial leak.
        for (const QString &secret : {QStringLiteral("Jq5tRwe_3Nk8ZsTuLmb_h72K"), QStringLiteral("W3wHxXg_jd04EevoTfVvVsQKmEhBwZfLoS"),
                                      RotateLetters(QStringLiteral("Geheim7")), RotateLetters(QStringLiteral("K-12345")),
                                      QStringLiteral("StoredToken"), token.left(40), RotateLetters(token.left(40))})
            QVERIFY2(!text.contains(secret), qPrintable(text));
    }
    // Every debug box carries the same title.
    for (const ScriptedDialogs::Shown &shown : install.dialogs.shown)
        QCOMPARE(shown.title, QStringLiteral("Tarvolo"));
}

// ---------------------------------------------------------------- failures

void TestShop::failedExchanges_data()
{
    QTest::addColumn<QStringList>("options"); // empty: no server at all
    QTest::addColumn<QString>("url");         // empty: the server's address
    QTest::addColumn<QString>("description");
    // A closed loopback port refuses the connection.
    QTest::newRow("connection refused") << QStringList() << QStringLiteral("http://127.0.0.1:%1/_global/api/send.asp").arg(closedPort())
                                        << QStringLiteral("Die Verbindung zum Webshop wurde abgelehnt.");
    // The server waits 20 s while the client gives up after the 300 ms set in the test. The
    // message states this as 0,3 seconds, with a decimal comma.
    QTest::newRow("no answer before the time-out") << QStringList{QStringLiteral("--delay"), QStringLiteral("20000")} << QString()
                                                   << QStringLiteral("Zeitüberschreitung: Der Webshop hat nicht innerhalb von 0,3 Sekunden geantwortet.");
    // the status stays the failure; the shop's own words stand beside it
    QTest::newRow("server error status") << QStringList{QStringLiteral("--status"), QStringLiteral("500")} << QString()
                                         << QStringLiteral("Der Webshop antwortete mit dem HTTP-Status 500 Error. Antwort des Webshops: "
                                                           "<DATA><result>ok</result><version>current</version>");
    // A UTF-8 error page is quoted the same way as any other.
    QTest::newRow("error page in UTF-8")
        << QStringList{QStringLiteral("--status"), QStringLiteral("502"), QStringLiteral("--utf8")} << QString()
        << QStringLiteral("Der Webshop antwortete mit dem HTTP-Status 502 Error. Antwort des Webshops: "
                          "<DATA><result>ok</result><version>current</version>");
    // Plain http to a host other than the local one is refused, and the message names the address;
    // the local server's http address is accepted in the other rows.
    QTest::newRow("plain HTTP to another computer") << QStringList() << QStringLiteral("http://api.quarnholt.example/_global/api/send.asp")
                                                    << QStringLiteral("Die Webshop-Schnittstelle muss über HTTPS erreichbar sein (http://api.quarnholt.example/_global/api/send.asp).");
    // A blank address counts as not set.
    QTest::newRow("no endpoint set") << QStringList() << QStringLiteral(" ")
                                     << QStringLiteral("Die Adresse der Webshop-Schnittstelle ist nicht eingestellt oder ungültig.");
}

void TestShop::failedExchanges()
{
    QFETCH(QStringList, options);
    QFETCH(QString, url);
    QFETCH(QString, description);

    TestInstall install;
    ShopSim sim;
    if (url.isEmpty()) {
        QVERIFY2(sim.start({}, options), qPrintable(sim.error()));
        sim.useIn(install);
    } else {
        setApiUrl(install, url);
    }
    // InetErr records this clock's moment.
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 30, 12));
    install.context().clock = [now] { return now; };
    ShopClient shop(install.context());
    // This bounds the wait for an answer; the time-out row's message quotes it.
    shop.setTimeout(300ms);

    QCOMPARE(describe(post(install, shop, shop.BuildShopRequest(QStringLiteral("GetUpdatesAmIOld"), QString(), QString()).value(),
                                           QStringLiteral("GetUpdatesAmIOld"))),
             QStringLiteral("false"));
    QCOMPARE(install.dialogs.shown.size(), 1);
    QCOMPARE(install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
    // An internet error shows the title Fehler and puts "Internet-Fehler: " before the
    // description.
    QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Fehler"));
    QCOMPARE(install.dialogs.shown[0].text, QStringLiteral("Internet-Fehler: ") + description);
    const QList<ShopLogEntry> entries = logEntries(install);
    QCOMPARE(entries.size(), 1);
    // The log remark is the K002 prefix plus the description, cut to 299 characters.
    QCOMPARE(entries[0].remark, (QStringLiteral("Fehler bei XML[err-K002]: ") + description).left(299));
    // InetErr is set to the clock's moment as day.month.year hours:minutes:seconds text, which the
    // throttle reads on the next failure.
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT InetErr FROM db20_System WHERE ID = '1'")),
             QStringLiteral("02.03.2026 09:30:12"));
}

void TestShop::answersAreBounded_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("title");   // of the one message
    QTest::addColumn<QString>("message"); // its start
    QTest::addColumn<QString>("result");

    const QString tooLarge = QStringLiteral("Internet-Fehler: Die Antwort des Webshops ist größer als 1 MiB und wurde verworfen.");
    // UTF-16LE: 600,000 characters are 1.2 MB
    QTest::newRow("endless answer") << QStringList{QStringLiteral("--endless")} << "Fehler" << tooLarge << "false";
    // 600,000 characters at two bytes each are 1,200,000 bytes, above the 1,048,576 of 1 MiB.
    QTest::newRow("answer over 1 MiB") << QStringList{QStringLiteral("--answer-size"), QStringLiteral("600000")}
                                       << "Fehler" << tooLarge << "false";
    // A 2,000,000-character error answer with status 500: the box starts with the status text and
    // the quoted answer, then cuts it off.
    QTest::newRow("huge error answer")
        << QStringList{QStringLiteral("--status"), QStringLiteral("500"), QStringLiteral("--answer-size"), QStringLiteral("2000000")}
        << "Fehler"
        << "Internet-Fehler: Der Webshop antwortete mit dem HTTP-Status 500 Error. Antwort des Webshops: "
           "<DATA><result>ok</result><version>current</version>xxx"
        << "false";
    // 400,000 characters are 800,000 bytes, under the limit. The refusal is read and shown with
    // the export-failure title, cut to fit.
    QTest::newRow("long refusal under the limit")
        << QStringList{QStringLiteral("--refuse"), QStringLiteral("--answer-size"), QStringLiteral("400000")}
        << "Datenexport in den Webshop schlug fehl."
        << "<DATA><result>error</result><message>Anfrage abgelehnt</message></DATA>xxx" << "false";
}

// An endless or huge answer ends on the error path at the size limit, and
// no message box shows more of a shop text than fits on a screen.
void TestShop::answersAreBounded()
{
    QFETCH(QStringList, options);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, result);

    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start({}, options), qPrintable(sim.error()));
    sim.useIn(install);
    ShopClient shop(install.context());
    shop.setTimeout(60s); // the limit ends the exchange, not the clock
    const QString document = shop.BuildShopRequest(QStringLiteral("GetUpdatesAmIOld"), QString(), QString()).value();
    QCOMPARE(describe(post(install, shop, document, QStringLiteral("GetUpdatesAmIOld"))), result);

    QCOMPARE(install.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown &shown = install.dialogs.shown[0];
    QCOMPARE(shown.icon, Dialogs::Icon::Critical);
    QCOMPARE(shown.title, title);
    // Whatever the answer's size, the box text starts with the expected message and keeps to at
    // most 700 characters and 12 line breaks.
    QVERIFY2(shown.text.startsWith(message), qPrintable(shown.text.left(300)));
    QVERIFY2(shown.text.size() <= 700, qPrintable(QString::number(shown.text.size())));
    QVERIFY(shown.text.count(QLatin1Char('\n')) <= 12);
    const QList<ShopLogEntry> entries = logEntries(install);
    QCOMPARE(entries.size(), 1);
    // The log remark is at most 299 characters.
    QVERIFY(entries[0].remark.size() <= 299);
}

void TestShop::answerJustUnderTheLimitIsRead()
{
    TestInstall install;
    ShopSim sim;
    // 1,048,000 bytes in UTF-16LE
    QVERIFY2(sim.start({}, {QStringLiteral("--answer-size"), QStringLiteral("524000")}), qPrintable(sim.error()));
    sim.useIn(install);
    ShopClient shop(install.context());
    const ShopResult result = post(install, shop, shop.BuildShopRequest(QStringLiteral("GetUpdates"), QString(), QString()).value(),
                                                   QStringLiteral("GetUpdates"));
    QVERIFY(result.isText());
    // 524,000 characters are 1,048,000 bytes, 576 under the limit, and all of them come back
    // uncut.
    QCOMPARE(result.text().size(), 524000);
    QVERIFY(result.text().startsWith(QLatin1String("<DATA><result>ok</result><version>current</version></DATA>xxx")));
    QVERIFY(install.dialogs.shown.isEmpty());
}

void TestShop::errorMessageThrottle_data()
{
    // Only minutes count, seconds are ignored. From 10:00:00 to 10:15:59 is 15 minutes and stays
    // silent; from 10:00:59 to 10:16:00 is 16 minutes and shows.
    QTest::addColumn<QString>("lastMessage");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("shown");
    const QDate day(2026, 3, 2);
    QTest::newRow("never shown") << QString() << QDateTime(day, QTime(10, 0)) << true;
    // A stored text that is no date never holds a message back.
    QTest::newRow("not a date") << QStringLiteral("gestern") << QDateTime(day, QTime(10, 0)) << true;
    QTest::newRow("15 minute boundaries") << QStringLiteral("02.03.2026 10:00:00") << QDateTime(day, QTime(10, 15, 59)) << false;
    QTest::newRow("16 minute boundaries") << QStringLiteral("02.03.2026 10:00:59") << QDateTime(day, QTime(10, 16, 0)) << true;
    // From 23:50 to 00:05 is 15 minutes across the day change, so it stays silent.
    QTest::newRow("over midnight") << QStringLiteral("01.03.2026 23:50:00") << QDateTime(day, QTime(0, 5)) << false;
    // A last moment later than the clock no longer holds the message back.
    QTest::newRow("clock set back") << QStringLiteral("02.03.2026 12:00:00") << QDateTime(day, QTime(10, 0)) << true;
}

void TestShop::errorMessageThrottle()
{
    QFETCH(QString, lastMessage);
    QFETCH(QDateTime, now);
    QFETCH(bool, shown);

    TestInstall install;
    // Every post fails on the closed port, so only the throttle decides what is shown.
    setApiUrl(install, QStringLiteral("http://127.0.0.1:%1/_global/api/send.asp").arg(closedPort()));
    install.db()->exec(QStringLiteral("UPDATE db20_System SET InetErr = ? WHERE ID = '1'"), {lastMessage});
    install.context().clock = [now] { return now; };
    ShopClient shop(install.context());
    // The post fails whether or not its message is shown.
    QVERIFY(post(install, shop, shop.BuildShopRequest(QStringLiteral("SendImprove"), QString(), QString()).value(),
                                 QStringLiteral("SendImprove"))
                .isFalse());
    // When shown, there is one box and one log entry; when held back, neither.
    QCOMPARE(install.dialogs.shown.size(), shown ? 1 : 0);
    QCOMPARE(logEntries(install).size(), shown ? 1 : 0);
    // InetErr moves to the clock only when the message is shown. A held-back message leaves the
    // old value, so the quarter hour counts from the last shown message.
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT InetErr FROM db20_System WHERE ID = '1'")),
             shown ? DbText::fromDateTime(now) : lastMessage);
}

void TestShop::errorMessageOncePerQuarterHour()
{
    TestInstall install;
    setApiUrl(install, QStringLiteral("http://127.0.0.1:%1/_global/api/send.asp").arg(closedPort()));
    QDateTime now(QDate(2026, 3, 2), QTime(8, 0, 30));
    // The clock captures now by reference, so each assignment below takes effect for the next
    // post.
    install.context().clock = [&now] { return now; };
    ShopClient shop(install.context());
    const QString document = shop.BuildShopRequest(QStringLiteral("GetArticle"), QStringLiteral("4711"), QString()).value();
    const QDateTime first = now;

    QVERIFY(post(install, shop, document, QStringLiteral("GetArticle")).isFalse());
    // Ten minutes on: held back, with no second box or log entry.
    now = first.addSecs(10 * 60);
    QVERIFY(post(install, shop, document, QStringLiteral("GetArticle")).isFalse());
    QCOMPARE(install.dialogs.shown.size(), 1);
    QCOMPARE(logEntries(install).size(), 1);
    // Sixteen minutes after the first, shown message, the message appears again.
    now = first.addSecs(16 * 60);
    QVERIFY(post(install, shop, document, QStringLiteral("GetArticle")).isFalse());
    QCOMPARE(install.dialogs.shown.size(), 2);
    QCOMPARE(install.dialogs.shown[1].text, QStringLiteral("Internet-Fehler: Die Verbindung zum Webshop wurde abgelehnt."));
    QCOMPARE(logEntries(install).size(), 2);
}

void TestShop::tlsCertificatesAreVerified()
{
    // Without a TLS backend in Qt this test is skipped.
    if (!QSslSocket::supportsSsl())
        QSKIP("No TLS support in this Qt build.");
    const QString folder = TestDataPath();
    TestInstall install;
    ShopSim sim;
    // The server speaks TLS with a self-signed certificate and key from the test data folder.
    QVERIFY2(sim.start({}, {QStringLiteral("--tls-cert"), folder + QStringLiteral("/selfsigned.crt"),
                            QStringLiteral("--tls-key"), folder + QStringLiteral("/selfsigned.key")}),
             qPrintable(sim.error()));
    // An https address at the server's port, set directly rather than through useIn.
    setApiUrl(install, QStringLiteral("https://127.0.0.1:%1/_global/api/send.asp").arg(sim.port()));
    ShopClient shop(install.context());
    const QString document = shop.BuildShopRequest(QStringLiteral("GetUpdatesAmIOld"), QString(), QString()).value();

    // A certificate nobody vouches for is refused ...
    QVERIFY(post(install, shop, document, QStringLiteral("GetUpdatesAmIOld")).isFalse());
    QCOMPARE(install.dialogs.texts(), QStringList{QStringLiteral("Internet-Fehler: Die sichere Verbindung zum Webshop kam "
                                                                 "nicht zustande (Zertifikat nicht vertrauenswürdig).")});
    // The connection is refused during the handshake, so the server records no request.
    QVERIFY(sim.requests().isEmpty());

    // ... and accepted once it is trusted.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificates(folder + QStringLiteral("/selfsigned.crt"));
    // Trust comes from adding the certificate to Qt's default SSL configuration, which the
    // client's next connection uses.
    QSslConfiguration::setDefaultConfiguration(trusting);
    const ShopResult result = post(install, shop, document, QStringLiteral("GetUpdatesAmIOld"));
    // Restored right after the post, before any check can fail, so later tests do not inherit the
    // trust.
    QSslConfiguration::setDefaultConfiguration(original);
    QCOMPARE(describe(result), QStringLiteral("text:current"));
    QCOMPARE(sim.requests().size(), 1);
}

// ---------------------------------------------------------------- article panel

void TestShop::articlePanel_data()
{
    QTest::addColumn<QString>("articleNumber");
    QTest::addColumn<QString>("looksUp");
    // Catalogue answers have eight bar-separated fields: name, ABM, WST, kind, three quantities
    // and mark. Kind E shows all three quantities as S=, KP= and GP= with " St."; kind S shows
    // only S=; kind G shows S= and GP=; other kinds show none. The marks S, K and G colour labM1,
    // labM2 and labM3.
    QTest::addColumn<QStringList>("labels"); // labName, labABM, labWST, labM1, labM2, labM3
    QTest::addColumn<QString>("orange");     // the marked label, empty: none

    QTest::newRow("eight fields, kind E, mark K")
        << "4711" << "4711"
        << QStringList{"A", "B", "C", " S= 1 St.", " KP= 10 St.", " GP= 100 St."} << "labM2";
    QTest::newRow("kind S, mark G on the empty label")
        << "S-1" << "S-1" << QStringList{"Mutter", "M6", "A2", " S= 5 St.", "", ""} << "labM3";
    QTest::newRow("kind G, mark S")
        << "G-1" << "G-1" << QStringList{"Scheibe", "6,4", "St", " S= 1 St.", "", " GP= 500 St."} << "labM1";
    QTest::newRow("other kind, no mark")
        << "X-1" << "X-1" << QStringList{"Stift", "2x8", "St", "", "", ""} << "";
    // Missing fields show "-". With five fields, kind E shows only S= from the one quantity
    // present and no mark; with one field every text label shows "-", the name included.
    QTest::newRow("two fields only") << "T-2" << "T-2" << QStringList{"Dübel", "S8", "-", "", "", ""} << "";
    QTest::newRow("five fields only") << "T-5" << "T-5" << QStringList{"Anker", "M8", "verzinkt", " S= 4 St.", "", ""} << "";
    QTest::newRow("one field changes nothing") << "T-1" << "T-1" << QStringList{"-", "-", "-", "", "", ""} << "";
    // An unknown number shows "nicht gefunden".
    QTest::newRow("not found") << "9999" << "9999" << QStringList{"nicht gefunden", "-", "-", "", "", ""} << "";
    // Markup in the answer and in the number is shown as plain text, entities included.
    QTest::newRow("markup in the answer and the number is plain text")
        << "<i>M</i>-1" << "<i>M</i>-1"
        << QStringList{"Mutter <b>fett</b>", "<i>M6</i>", "A&amp;2", " S= <u>5</u> St.", "", ""} << "";
    // Quote and percent are removed from the number sent to the shop, while labANR shows it as
    // typed.
    QTest::newRow("quote and percent left out of the lookup")
        << "47'1%1" << "4711" << QStringList{"A", "B", "C", " S= 1 St.", " KP= 10 St.", " GP= 100 St."} << "labM2";
}

void TestShop::articlePanel()
{
    QFETCH(QString, articleNumber);
    QFETCH(QString, looksUp);
    QFETCH(QStringList, labels);
    QFETCH(QString, orange);

    TestInstall install;
    ShopSim sim;
    const QJsonObject catalogue{{QStringLiteral("4711"), QStringLiteral("A|B|C|E|1|10|100|K")},
                                {QStringLiteral("S-1"), QStringLiteral("Mutter|M6|A2|S|5|50|500|G")},
                                {QStringLiteral("G-1"), QStringLiteral("Scheibe|6,4|St|G|1|10|500|S")},
                                {QStringLiteral("X-1"), QStringLiteral("Stift|2x8|St|Q|1|10|100|Q")},
                                {QStringLiteral("T-2"), QStringLiteral("Dübel|S8")},
                                {QStringLiteral("T-5"), QStringLiteral("Anker|M8|verzinkt|E|4")},
                                {QStringLiteral("T-1"), QStringLiteral("Einzeln")},
                                {QStringLiteral("<i>M</i>-1"), QStringLiteral("Mutter <b>fett</b>|<i>M6</i>|A&amp;2|S|<u>5</u>|||")}};
    // The 150 ms delay holds the answer back long enough for the 50 ms timer to look at the cursor
    // during the lookup.
    QVERIFY2(sim.start(QJsonObject{{QStringLiteral("articles"), catalogue}}, {QStringLiteral("--delay"), QStringLiteral("150")}),
             qPrintable(sim.error()));
    sim.useIn(install);
    // With the internet switch on, the panel asks the shop.
    install.context().switches.InternetFixOn = true;
    MainWindow window(install.context());

    // a mark left from the article before must not stay
    window.articlePanel()->ItemClick(QStringLiteral("4711"));
    // The first lookup leaves labM2 orange; the second lookup must clear that mark or set it
    // again.
    QCOMPARE(background(ui(window).labM2), QColor(255, 128, 0));

    Qt::CursorShape cursorWhileWaiting = Qt::ArrowCursor;
    // This can only fire while ItemClick waits if ItemClick keeps the event loop running; it
    // records the override cursor at that moment.
    QTimer::singleShot(50, [&] {
        if (const QCursor *cursor = QApplication::overrideCursor())
            cursorWhileWaiting = cursor->shape();
    });
    window.articlePanel()->ItemClick(articleNumber);
    QCOMPARE(cursorWhileWaiting, Qt::WaitCursor);
    // After the lookup no override cursor is left.
    QVERIFY(!QApplication::overrideCursor());

    QCOMPARE(ui(window).labANR->text(), articleNumber);
    const QList<QLabel *> shownLabels{ui(window).labName, ui(window).labABM, ui(window).labWST, ui(window).labM1, ui(window).labM2, ui(window).labM3};
    // what a reader sees (and a screen reader reads): the text, never markup
    for (int i = 0; i < shownLabels.size(); ++i) {
        QCOMPARE(shownLabels[i]->text(), labels[i]);
        if (!labels[i].isEmpty()) // an empty label is named after its frame
            QCOMPARE(QAccessible::queryAccessibleInterface(shownLabels[i])->text(QAccessible::Name), labels[i]);
    }
    // The article number label's accessible name equals the number as typed.
    QCOMPARE(QAccessible::queryAccessibleInterface(ui(window).labANR)->text(QAccessible::Name), articleNumber);
    // Unmarked quantity labels must show the application palette's button colour.
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (QLabel *label : {ui(window).labM1, ui(window).labM2, ui(window).labM3}) {
        // Without autoFillBackground the palette colour would not be painted.
        QVERIFY(label->autoFillBackground());
        QCOMPARE(background(label), label->objectName() == orange ? QColor(255, 128, 0) : face);
    }

    // The last request is the second lookup's.
    const QJsonObject request = sim.requests().last();
    QCOMPARE(request.value(QStringLiteral("values")).toObject().value(QStringLiteral("DATA/ACTION/doanr")).toString(), looksUp);
    // the request is kept in txtXML, without its secrets
    QVERIFY(ui(window).txtXML->toPlainText().contains(QLatin1String("<apipwd>*****</apipwd>")));
    // The number actually looked up appears in CDATA inside doanr.
    QVERIFY(ui(window).txtXML->toPlainText().contains(QLatin1String("<![CDATA[") + looksUp + QLatin1String("]]></doanr>")));
    QVERIFY(install.dialogs.shown.isEmpty());
}

// A failed lookup tells the internet error over the main window and leaves
// the article not found.
void TestShop::articlePanelShopFails()
{
    TestInstall install;
    ShopSim sim;
    // Every lookup is answered with status 500.
    QVERIFY2(sim.start({}, {QStringLiteral("--status"), QStringLiteral("500")}), qPrintable(sim.error()));
    sim.useIn(install);
    install.context().switches.InternetFixOn = true;
    MainWindow window(install.context());

    window.articlePanel()->ItemClick(QStringLiteral("4711"));
    QCOMPARE(sim.requests().size(), 1);
    QCOMPARE(install.dialogs.shown.size(), 1);
    QCOMPARE(install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
    QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Fehler"));
    QVERIFY2(install.dialogs.shown[0].text.startsWith(
                 QLatin1String("Internet-Fehler: Der Webshop antwortete mit dem HTTP-Status 500 Error.")),
             qPrintable(install.dialogs.shown[0].text));
    // After the failure the article counts as not found.
    QCOMPARE(ui(window).labName->text(), QStringLiteral("nicht gefunden"));
    // The failure writes one log entry along with its one box.
    QCOMPARE(logEntries(install).size(), 1);
}

void TestShop::articlePanelInternetOff()
{
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    sim.useIn(install);
    // With the internet switch off the panel asks nothing and shows where to switch it on.
    install.context().switches.InternetFixOn = false;
    MainWindow window(install.context());

    window.articlePanel()->ItemClick(QStringLiteral("4711"));
    QCOMPARE(ui(window).labANR->text(), QStringLiteral("4711"));
    QCOMPARE(ui(window).labName->text(), QStringLiteral("Internetabfrage deaktiviert (siehe Grundeinstellungen > (4) Sonstiges)"));
    QCOMPARE(ui(window).labABM->text(), QStringLiteral("-"));
    QCOMPARE(ui(window).labWST->text(), QStringLiteral("-"));
    for (QLabel *label : {ui(window).labM1, ui(window).labM2, ui(window).labM3})
        QVERIFY(label->text().isEmpty());
    QVERIFY(sim.requests().isEmpty());
    // Neither a request nor a dialog results.
    QVERIFY(install.dialogs.shown.isEmpty());
}

TARVOLO_TEST_MAIN(TestShop, StaysWithoutWindows)

#include "tst_shop.moc"
