// The password check of the basic settings window against tarvolo-shopsim:
// the login traded for a token, stored at once or by the first save, and
// every message of a check that fails.

#include "MainControls.h"
#include "SettingsFixture.h"
#include "ShopSim.h"
#include "TestMain.h"
#include "WindowControls.h"

#include "core/app/LocalNames.h"
#include "ui/settings/SetSetupWindow.h"
#include "ui/shell/CommonServices.h"
#include "core/shop/ShopText.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Login and password typed into the window by the tests. The password holds a quote and a blank,
// so storing, sending and searching for it exercises quoting.
const QString login = QStringLiteral("K-12345");
const QString password = QStringLiteral("Ge'heim 7");

// 255 characters with letters, digits and a single quote
QString token255()
{
    // Builds a 255-character token that is the same on every call. It starts with 12 fixed
    // characters, one of them a quote, then appends letters chosen from the current length. For
    // example, at size 12 the next letter is 'a' + 12 % 26 = 'm'.
    QString token = QStringLiteral("Tok'en-4711-");
    // Each pass adds one character, so the loop ends at exactly 255. The refused-check row with
    // 254 characters shows that one fewer is rejected.
    while (token.size() < 255)
        token += QChar(QLatin1Char('a' + token.size() % 26));
    return token;
}

// Simulator data for one account that accepts the login and the given password. The type chooses a
// private (P) or company (F) shop. The reply carries the 255-character token, a customer number
// with a quote and a name with an ampersand and an umlaut.
QJsonObject account(const QString &type, const QString &pwd = password)
{
    return QJsonObject{{QStringLiteral("accounts"),
                        QJsonArray{QJsonObject{{QStringLiteral("login"), login},
                                               {QStringLiteral("password"), pwd},
                                               {QStringLiteral("type"), type},
                                               {QStringLiteral("token"), token255()},
                                               {QStringLiteral("knr"), QStringLiteral("12'345")},
                                               {QStringLiteral("name"), QStringLiteral("Muster & Söhne")}}}}};
}

// Every text held anywhere in the main database.
QString everyStoredText(TestInstall &install)
{
    // Joins every column of every row of the three tables, one value per line. A secret can then
    // be sought with a single contains() wherever it was written.
    QString all;
    auto db = install.db();
    // Only the settings, log and system tables are searched.
    for (const char *table : {"db07_Einstellungen", "db15_LogfileNubrel", "db20_System"}) {
        DbRows rows = db->query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        while (rows.next()) {
            for (int i = 0; i < rows.columnCount(); ++i)
                all += rows.text(rows.columnName(i)) + QLatin1Char('\n');
        }
    }
    return all;
}

} // namespace

// Each slot makes its own fixture and simulator, so no state carries over from one test to the
// next.
class TokenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptedOnExistingRows();
    void acceptedOnNewComputerWaitsForFirstSave();
    void refusedChecks_data();
    void refusedChecks();
    void onlyEnterStartsTheCheck_data();
    void onlyEnterStartsTheCheck();
};

// With two rows already present for this computer, a correct password writes token and customer
// number into both rows at once. All their other columns stay untouched.
void TokenTest::acceptedOnExistingRows()
{
    SettingsFixture f;
    ShopSim sim;
    // Type P makes the reply a private shop. The window then shows "Privat-Shop" and the login
    // label "Loginname".
    QVERIFY2(sim.start(account(QStringLiteral("P"))), qPrintable(sim.error()));
    sim.useIn(f.install);
    // Token and customer number start as "-", and name and type start with old values. This shows
    // which columns the check overwrites and which it leaves.
    const DbValues before{{"XML_Graphity", "-"}, {"KNR", "-"}, {"KName", "alt"}, {"KTypus", "F"}};
    f.install.addSettingsRow(before);
    // The second row is marked not set up, yet it still receives the token, as the loop below
    // checks.
    f.install.addSettingsRow(before + DbValues{{"SetupStatus", "0"}});

    QPointer<SetSetupWindow> setup = new SetSetupWindow(f.install.context());
    setup->show();
    ui(*setup).txtKLogin->setText(login);
    ui(*setup).txtPasswort->setText(password);
    // The whole exchange has finished when the click returns, so its results are compared straight
    // afterwards.
    QTest::mouseClick(ui(*setup).cmdQuicklogin, Qt::LeftButton);

    // Exactly one dialog, an information one, is shown; the refused checks below show a critical
    // one instead.
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    QCOMPARE(f.install.dialogs.shown[0].icon, Dialogs::Icon::Information);
    QCOMPARE(f.install.dialogs.shown[0].text,
             QStringLiteral("Passwort ist korrekt! Tarvolo loggt sich nun automatisch in den Webshop ein."));
    QCOMPARE(ui(*setup).cmdQuicklogin->text(), QStringLiteral("Passwort korrekt"));
    // Samples the button at an eighth of its width and half its height to see the green it is
    // painted after success.
    const QImage button = ui(*setup).cmdQuicklogin->grab().toImage();
    QCOMPARE(button.pixelColor(button.width() / 8, button.height() / 2), QColor(Qt::green));
    // Shop type and name in the window come from the reply, while the stored row keeps type F and
    // the old name.
    QCOMPARE(ui(*setup).cboKTypus->currentText(), QStringLiteral("Privat-Shop"));
    QCOMPARE(ui(*setup).Label1->text(), QStringLiteral("Loginname"));
    QCOMPARE(ui(*setup).txtKName->text(), QStringLiteral("Muster & Söhne"));

    // the shop got login and password rotated
    const QJsonObject values = sim.requests().constLast().value(QStringLiteral("values")).toObject();
    // Letters are replaced while digits, dash, quote and blank stay put: "K-12345" goes out as
    // "X-12345".
    QCOMPARE(values.value(QStringLiteral("DATA/ACTION/dologin")).toString(), QStringLiteral("X-12345"));
    QCOMPARE(values.value(QStringLiteral("DATA/ACTION/dopwd")).toString(), QStringLiteral("Tr'urvz 7"));

    // token (rotated, quote intact) and customer number stored at once; nothing else
    const auto rows = f.settingsRows(LocalComputerName());
    // Both rows of this computer are returned, the set-up one and the one with status 0.
    QCOMPARE(rows.size(), 2);
    for (const auto &row : rows) {
        // Stored rotated and still 255 characters long, so the quote was neither escaped into
        // extra characters nor cut off.
        QCOMPARE(row["XML_Graphity"], RotateLetters(token255()));
        QCOMPARE(row["XML_Graphity"].size(), 255);
        QCOMPARE(row["KNR"], QStringLiteral("12'345"));
        // Name and type keep the row's old values; the check itself writes only token and customer
        // number.
        QCOMPARE(row["KName"], QStringLiteral("alt"));
        QCOMPARE(row["KTypus"], QStringLiteral("F"));
    }
    // Because the token is already stored, nothing waits for a save and the window keeps "-" as
    // its pending token.
    QCOMPARE(setup->pendingToken(), QStringLiteral("-"));

    // the password is never stored, logged or shown, not even rotated
    for (const QString &secret : {password, RotateLetters(password)}) {
        QVERIFY(!everyStoredText(f.install).contains(secret));
        // The exchange log on the main window must not show the password either.
        QVERIFY(!ui(f.main).txtXML->toPlainText().contains(secret));
    }
    // The log does record the token request, so an empty log cannot make the two checks above
    // pass.
    QVERIFY(ui(f.main).txtXML->toPlainText().contains(QStringLiteral("<do>GetToken</do>")));
}

// On a first run no row exists yet. Token and customer number wait in the window until OK stores
// them together with the other settings.
void TokenTest::acceptedOnNewComputerWaitsForFirstSave()
{
    SettingsFixture f;
    ShopSim sim;
    QVERIFY2(sim.start(account(QStringLiteral("F"))), qPrintable(sim.error()));
    sim.useIn(f.install);
    // With FirstRun set, the check writes no row, as the empty result below shows.
    f.install.context().switches.FirstRun = true;

    QPointer<SetSetupWindow> setup = new SetSetupWindow(f.install.context());
    setup->show();
    // Index 1 selects the private shop, but the reply's type F switches the box to the company
    // shop.
    ui(*setup).cboKTypus->setCurrentIndex(1);
    ui(*setup).txtKLogin->setText(login);
    ui(*setup).txtPasswort->setText(password);
    QTest::mouseClick(ui(*setup).cmdQuicklogin, Qt::LeftButton);
    QCOMPARE(ui(*setup).cmdQuicklogin->text(), QStringLiteral("Passwort korrekt"));
    QCOMPARE(ui(*setup).cboKTypus->currentText(), QStringLiteral("Firmen-Shop"));
    QVERIFY(f.settingsRows(LocalComputerName()).isEmpty());
    // The pending token is held as received, without rotation; rotation happens when it is stored.
    QCOMPARE(setup->pendingToken(), token255());
    QCOMPARE(setup->pendingKnr(), QStringLiteral("12'345"));

    // OK writes one row holding the rotated token, the customer number, type and name from the
    // reply, and the typed login, but never the password.
    QTest::mouseClick(ui(*setup).cmdOK, Qt::LeftButton);
    const auto rows = f.settingsRows(LocalComputerName());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]["XML_Graphity"], RotateLetters(token255()));
    QCOMPARE(rows[0]["KNR"], QStringLiteral("12'345"));
    QCOMPARE(rows[0]["KTypus"], QStringLiteral("F"));
    QCOMPARE(rows[0]["KName"], QStringLiteral("Muster & Söhne"));
    QCOMPARE(rows[0]["KLogin"], login);
    QVERIFY(!everyStoredText(f.install).contains(password));
}

// Each row gives simulator data, simulator options, whether the window selects the private shop,
// whether the simulator is stopped before the check, and the text of the last dialog.
void TokenTest::refusedChecks_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("privateShop");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<QString>("message");

    // Makes the simulator send the given raw text as its reply. A good reply has five fields
    // separated by "|": status word, shop type, token and two more. Each row below breaks one of
    // them.
    const auto payload = [](const QString &text) { return QJsonObject{{QStringLiteral("tokenPayload"), text}}; };
    const QString token254 = token255().left(254);
    // The lockout option makes the simulator refuse access outright, whatever login is sent.
    QTest::newRow("locked out") << QJsonObject() << QStringList{QStringLiteral("--lockout")} << false << false
                                << "Mehr als 20 fehlerhafte Zugriffsversuche. Die Schnittstelle wurde für 12 Stunden "
                                   "gesperrt. err#02557-lok";
    // The two wrong-password rows differ in account type and selected shop. The message names the
    // login name for the private shop and the customer number for the company shop.
    QTest::newRow("wrong password, private shop")
        << account(QStringLiteral("P"), QStringLiteral("anders")) << QStringList() << true << false
        << "Ihr Loginname und das Passwort sind nicht gültig. err#02558-lok";
    QTest::newRow("wrong password, company shop")
        << account(QStringLiteral("F"), QStringLiteral("anders")) << QStringList() << false << false
        << "Ihre Kunden-Nummer und das Passwort sind nicht gültig. err#02558-lok";
    QTest::newRow("empty payload") << payload(QString()) << QStringList() << false << false
                                   << "Fehlerhafter Rückgabewert des Strings bei Anforderung des Webshop-Tokens. "
                                      "err#02555-lok";
    // Only four fields, which is one short of the five a reply needs.
    QTest::newRow("four fields") << payload(QStringLiteral("acc|F|") + token255() + QStringLiteral("|1"))
                                 << QStringList() << false << false
                                 << "Fehlerhafter Rückgabewert des Arrays bei Anforderung des Webshop-Tokens. "
                                    "err#02556-lok";
    // A token one character short of 255 is a value error, like a wrong shop type.
    QTest::newRow("token of 254 characters")
        << payload(QStringLiteral("acc|F|") + token254 + QStringLiteral("|1|N")) << QStringList() << false << false
        << "Fehlerhafter Rückgabewert Wertfehler des Webshop-Tokens. err#02559-lok";
    QTest::newRow("shop type neither F nor P")
        << payload(QStringLiteral("acc|X|") + token255() + QStringLiteral("|1|N")) << QStringList() << false << false
        << "Fehlerhafter Rückgabewert Wertfehler des Webshop-Tokens. err#02559-lok";
    // A status word other than "acc", with all other fields valid, ends in the unknown-error
    // message.
    QTest::newRow("unknown status word") << payload(QStringLiteral("xyz|F|") + token255() + QStringLiteral("|1|N"))
                                         << QStringList() << false << false << "Unbekannter Fehler - Wahr";
    // The exchange itself fails here because the simulator no longer answers.
    QTest::newRow("exchange failed") << QJsonObject() << QStringList() << false << true << "Unbekannter Fehler - Falsch";
}

// Each refused check leaves the button caption, shop type, name, stored row and pending token as
// they were before the click.
void TokenTest::refusedChecks()
{
    QFETCH(QJsonObject, data);
    QFETCH(QStringList, options);
    QFETCH(bool, privateShop);
    QFETCH(bool, serverDown);
    QFETCH(QString, message);
    SettingsFixture f;
    ShopSim sim;
    QVERIFY2(sim.start(data, options), qPrintable(sim.error()));
    sim.useIn(f.install);
    // Stopped after useIn, so the install still points at the simulator but nothing answers.
    if (serverDown)
        sim.stop();
    // One row with "-" placeholders, to show that a refused check writes nothing.
    f.install.addSettingsRow({{"XML_Graphity", "-"}, {"KNR", "-"}});

    QPointer<SetSetupWindow> setup = new SetSetupWindow(f.install.context());
    setup->show();
    ui(*setup).cboKTypus->setCurrentIndex(privateShop ? 1 : 0);
    ui(*setup).txtKLogin->setText(login);
    ui(*setup).txtPasswort->setText(password);
    // Taken before the click, because a refused check must not fill in a name from the reply.
    const QString nameBefore = ui(*setup).txtKName->text();
    QTest::mouseClick(ui(*setup).cmdQuicklogin, Qt::LeftButton);

    QVERIFY(!f.install.dialogs.shown.isEmpty());
    // The last dialog is taken, since a failed exchange shows its internet error before the
    // check's own message.
    const auto &shown = f.install.dialogs.shown.constLast();
    QCOMPARE(shown.text, message);
    QCOMPARE(shown.icon, Dialogs::Icon::Critical);
    if (serverDown) // the internet error message of the exchange comes first
        QVERIFY(f.install.dialogs.shown.first().text.startsWith(QStringLiteral("Internet-Fehler: ")));
    else
        QCOMPARE(f.install.dialogs.shown.size(), 1);
    // The "&" is removed before comparing, so a mnemonic marker in the caption does not matter;
    // the button is back to its unchecked caption.
    QCOMPARE(ui(*setup).cmdQuicklogin->text().remove(QLatin1Char('&')), QStringLiteral("Passwort prüfen"));
    QCOMPARE(ui(*setup).cboKTypus->currentIndex(), privateShop ? 1 : 0);
    QCOMPARE(ui(*setup).txtKName->text(), nameBefore);
    const QImage button = ui(*setup).cmdQuicklogin->grab().toImage();
    // Neither yellow nor green may remain on the button after a refusal.
    QVERIFY(button.pixelColor(button.width() / 8, button.height() / 2) != QColor(Qt::yellow));
    QVERIFY(button.pixelColor(button.width() / 8, button.height() / 2) != QColor(Qt::green));

    const auto rows = f.settingsRows(LocalComputerName());
    // Index 0 is the single row added above, still holding its placeholders.
    QCOMPARE(rows[0]["XML_Graphity"], QStringLiteral("-"));
    QCOMPARE(rows[0]["KNR"], QStringLiteral("-"));
    QCOMPARE(setup->pendingToken(), QStringLiteral("-"));
    QVERIFY(!everyStoredText(f.install).contains(password));
}

void TokenTest::onlyEnterStartsTheCheck_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Return needs no modifier, while keypad Enter is sent with the keypad modifier; both must
    // start the check.
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// Typing letters alone must not start the check. Only Enter does, and it sends the whole typed
// text.
void TokenTest::onlyEnterStartsTheCheck()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    SettingsFixture f;
    ShopSim sim;
    // The account's password is "hal", so the check succeeds only if all three letters are sent.
    QVERIFY2(sim.start(account(QStringLiteral("F"), QStringLiteral("hal"))), qPrintable(sim.error()));
    sim.useIn(f.install);
    QPointer<SetSetupWindow> setup = new SetSetupWindow(f.install.context());
    setup->show();
    ui(*setup).txtKLogin->setText(login);
    ui(*setup).txtPasswort->setFocus();
    // Lets the focus change take effect before keys are sent.
    QCoreApplication::processEvents();

    // a lower-case l is a letter of the password like any other
    QTest::keyClicks(ui(*setup).txtPasswort, QStringLiteral("hal"));
    // No request has been sent after three letters.
    QCOMPARE(sim.requests().size(), 0);
    QCOMPARE(ui(*setup).txtPasswort->text(), QStringLiteral("hal"));
    QCOMPARE(ui(*setup).cmdQuicklogin->text().remove(QLatin1Char('&')), QStringLiteral("Passwort prüfen"));

    // Enter checks the whole text
    QTest::keyClick(ui(*setup).txtPasswort, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // One request, carrying "hal" rotated to "uny".
    QCOMPARE(sim.requests().size(), 1);
    QCOMPARE(sim.requests()[0].value(QStringLiteral("values")).toObject().value(QStringLiteral("DATA/ACTION/dopwd")).toString(),
             QStringLiteral("uny"));
    QCOMPARE(ui(*setup).cmdQuicklogin->text(), QStringLiteral("Passwort korrekt"));
    // The field keeps the typed text after success.
    QCOMPARE(ui(*setup).txtPasswort->text(), QStringLiteral("hal"));
}

TARVOLO_TEST_MAIN(TokenTest, GermanFormats | StaysWithoutWindows)

#include "TokenTest.moc"
