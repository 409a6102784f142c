// The improvement suggestion window on the real main window's menu, sending
// to the local shop server: what arrives, what the user is told, and when
// the window stays or closes.

#include "MainControls.h"
#include "RealFaults.h"
#include "ShopSim.h"
#include "TestClasses.h"
#include "TestInstall.h"
#include "TestMain.h"
#include "WindowControls.h"

#include "ui/shell/HelpWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shop/SuggestionWindow.h"

#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// Drives the suggestion window end to end: each test builds a TestInstall, most start a ShopSim
// and point the install at it with useIn, then build Opened, which opens the window from the main
// window's menu, and act on it with clicks and keys. What reached the shop is read back from
// sim.requests(), and what the user was told from install.dialogs.shown, whose queued answers
// settle any question asked. The QPointer in Opened turns null once the window is deleted, which
// is how a closed-and-gone window is told apart from one only hidden. failureText is compared
// whole, CR LF line ends included, in notTaken and databaseAway.
const QString failureText = QStringLiteral(
    "Fehler beim Einreichen des Verbesserungsvorschlags.\r\n"
    "Reichen Sie den Vorschlag bitte per Email oder im Internet unter\r\n"
    "https://www.quarnholt.example/tarvolo/verbesserung ein!");

// The main window started on INSTALL and the suggestion window opened from its menu.
struct Opened
{
    // Adds a settings row before start-up; if startUp does not report Ready it returns early,
    // window stays null, and each test's QVERIFY(opened.window) fails there.
    explicit Opened(TestInstall &install) : main(install.context())
    {
        install.addSettingsRow();
        if (main.startUp() != MainWindow::StartResult::Ready)
            return;
        // Walks every top-level menu and triggers any item whose text, & mnemonic included,
        // matches exactly; a renamed item leaves window null.
        for (QAction *menu : ui(main).menuBar->actions()) {
            for (QAction *item : menu->menu()->actions()) {
                if (item->text() == QLatin1String("&Verbesserung vorschlagen"))
                    item->trigger();
            }
        }
        // Looks the window up by object name among visible windows; qobject_cast gives null if
        // that window is not a SuggestionWindow.
        window = qobject_cast<SuggestionWindow *>(VisibleWindow(QStringLiteral("frmHelpVerb")));
    }
    MainWindow main;
    // Guarded pointer: becomes null when the window is destroyed, so the tests never touch a
    // deleted window.
    QPointer<SuggestionWindow> window;
};

} // namespace

class TestSuggestion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sent_data();
    void sent();
    void tooShort_data();
    void tooShort();
    void notTaken_data();
    void notTaken();
    void databaseAway_data() { EngineRows(); }
    void databaseAway();
    void enterAndClosingSendNothing();
    void escapeNeverSends_data();
    void escapeNeverSends();
    void windowAndHelp();
};

void TestSuggestion::sent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("arrives");

    QTest::newRow("two characters") << "ok" << "ok";
    // Typed and arriving text differ here: apostrophes are dropped and the single \n arrives as
    // \r\n, while ß, ö, ü and the en dash pass unchanged.
    QTest::newRow("apostrophes go, line breaks arrive as CR LF, umlauts stay")
        << "Bitte 'Export' für Größen\nzweite Zeile – Ende" << "Bitte Export für Größen\r\nzweite Zeile – Ende";
    // The escape character (U+001B) is removed outright, so "Bitte" + ESC + " mehr" arrives as
    // "Bitte mehr" with only the one space.
    QTest::newRow("a control character stays out") << "Bitte\u001B mehr" << "Bitte mehr";
    // Markup and a CDATA end arrive unchanged, and the sim's wellFormed flag checked in sent()
    // shows the request stayed well-formed despite them.
    QTest::newRow("markup and a CDATA end") << "a < b && c ]]> d" << "a < b && c ]]> d";
}

void TestSuggestion::sent()
{
    QFETCH(QString, typed);
    QFETCH(QString, arrives);
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    sim.useIn(install);
    Opened opened(install);
    QVERIFY(opened.window);
    // While the suggestion window is open the main window is hidden; it is shown again once the
    // window closes.
    QVERIFY(!opened.main.isVisible());

    ui(*opened.window).Text1->setPlainText(typed);
    QTest::mouseClick(ui(*opened.window).cmdOK, Qt::LeftButton);

    const QList<QJsonObject> requests = sim.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].value(QStringLiteral("action")).toString(), QStringLiteral("SendImprove"));
    QVERIFY(requests[0].value(QStringLiteral("wellFormed")).toBool());
    // The request's items array must hold exactly one string, the cleaned text.
    QCOMPARE(requests[0].value(QStringLiteral("items")).toArray(), QJsonArray{arrives});
    // The outgoing request is also echoed in the main window's txtXML box.
    QVERIFY(ui(opened.main).txtXML->toPlainText().contains(QLatin1String("<do>SendImprove</do>")));

    QCOMPARE(install.dialogs.shown.size(), 1);
    QCOMPARE(install.dialogs.shown[0].icon, Dialogs::Icon::Information);
    QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Einreichen erfolgreich!"));
    QCOMPARE(install.dialogs.shown[0].text, QStringLiteral("Ihr Verbesserungsvorschlag wurde gesendet. Vielen Dank!"));
    // Polled, since the window may be destroyed only after the event loop runs.
    QTRY_VERIFY(!opened.window); // closed and gone
    QVERIFY(opened.main.isVisible());
}

void TestSuggestion::tooShort_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << "";
    // Empty and one-character texts are refused; the two-character row in sent_data is the
    // shortest that goes through.
    QTest::newRow("one character") << "x";
}

void TestSuggestion::tooShort()
{
    QFETCH(QString, typed);
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    sim.useIn(install);
    Opened opened(install);
    QVERIFY(opened.window);

    ui(*opened.window).Text1->setPlainText(typed);
    QTest::mouseClick(ui(*opened.window).cmdOK, Qt::LeftButton);

    QCOMPARE(install.dialogs.shown.size(), 1);
    QCOMPARE(install.dialogs.shown[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Fehler!"));
    QCOMPARE(install.dialogs.shown[0].text, QStringLiteral("Ihr Vorschlag ist zu kurz!"));
    // A refused text sends nothing and leaves the window open with the typed text kept, so it is
    // closed by hand at the end.
    QVERIFY(sim.requests().isEmpty());
    QVERIFY(opened.window && opened.window->isVisible());
    QCOMPARE(ui(*opened.window).Text1->toPlainText(), typed);
    QVERIFY(!opened.main.isVisible());
    opened.window->close();
}

// Esc leaves the window and sends nothing: an empty window closes at once,
// a typed suggestion is given up only when the user says so.
void TestSuggestion::escapeNeverSends_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("giveUp"); // the answer to the question
    QTest::newRow("nothing typed") << "" << false;
    QTest::newRow("typed, kept") << "Bitte größere Etiketten" << false;
    QTest::newRow("typed, given up") << "Bitte größere Etiketten" << true;
}

void TestSuggestion::escapeNeverSends()
{
    QFETCH(QString, typed);
    QFETCH(bool, giveUp);
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    sim.useIn(install);
    Opened opened(install);
    QVERIFY(opened.window);
    ui(*opened.window).Text1->setPlainText(typed);
    // giveUp is the queued reply to the discard question; in the empty row no question comes, so
    // the answer is never used.
    install.dialogs.answers = {giveUp};
    QTest::keyClick(ui(*opened.window).Text1, Qt::Key_Escape);
    QVERIFY(sim.requests().isEmpty());
    // With nothing typed Esc closes at once without asking.
    if (typed.isEmpty()) {
        QVERIFY(install.dialogs.shown.isEmpty());
        // Either outcome counts as left: deleted, or still alive but hidden.
        QTRY_VERIFY(!opened.window || !opened.window->isVisible());
        return;
    }
    QCOMPARE(install.dialogs.texts(),
             QStringList{QStringLiteral("Ihr Vorschlag ist noch nicht gesendet. Verwerfen?")});
    // The dialog must be flagged as a question, not a plain notice.
    QVERIFY(install.dialogs.shown[0].question);
    if (giveUp) {
        QTRY_VERIFY(!opened.window || !opened.window->isVisible());
        QVERIFY(opened.main.isVisible());
    } else {
        QVERIFY(opened.window && opened.window->isVisible());
        QCOMPARE(ui(*opened.window).Text1->toPlainText(), typed);
        opened.window->close();
    }
}

void TestSuggestion::notTaken_data()
{
    QTest::addColumn<QStringList>("shop");
    QTest::addColumn<QString>("internetError"); // told before the suggestion's own message
    // The shop refuses without a failed exchange, so only the suggestion's own failure message is
    // expected.
    QTest::addRow("refused") << QStringList{QStringLiteral("--refuse")} << QString();
    // A 500 answer first yields an internet error, compared only by its start because more text
    // may follow.
    QTest::addRow("status 500") << QStringList{QStringLiteral("--status"), QStringLiteral("500")}
                                << QStringLiteral("Internet-Fehler: Der Webshop antwortete mit dem HTTP-Status 500 "
                                                  "Error.");
}

// A suggestion the shop did not take is told as not sent; a failed
// exchange first as the internet error it was.
void TestSuggestion::notTaken()
{
    QFETCH(QStringList, shop);
    QFETCH(QString, internetError);
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start({}, shop), qPrintable(sim.error()));
    sim.useIn(install);
    Opened opened(install);
    QVERIFY(opened.window);

    ui(*opened.window).Text1->setPlainText(QStringLiteral("Mehr Farben"));
    QTest::mouseClick(ui(*opened.window).cmdOK, Qt::LeftButton);

    // In both rows the request did reach the shop; the failure is in its answer.
    QCOMPARE(sim.requests().size(), 1);
    QList<ScriptedDialogs::Shown> shown = install.dialogs.shown;
    if (!internetError.isEmpty()) {
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown[0].icon, Dialogs::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Fehler"));
        QVERIFY2(shown[0].text.startsWith(internetError), qPrintable(shown[0].text));
        // Dropping the internet error leaves the same single failure dialog to check for both
        // rows.
        shown.removeFirst();
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Dialogs::Icon::Critical);
    QCOMPARE(shown[0].title, QStringLiteral("Einreichen schlug fehl"));
    QCOMPARE(shown[0].text, failureText);
    // Even unsent, the window closes after the failure message and the main window returns.
    QTRY_VERIFY(!opened.window);
    QVERIFY(opened.main.isVisible());
}

// Without the records a request cannot be made: nothing reaches the shop,
// and the window says why before it says that the suggestion was not sent.
void TestSuggestion::databaseAway()
{
    TestInstall install;
    // ON_ENGINE selects the engine from EngineRows(), which databaseAway_data supplies; the server
    // column fetched below comes from the same rows.
    ON_ENGINE(install);
    ShopSim sim;
    QVERIFY2(sim.start({}), qPrintable(sim.error()));
    sim.useIn(install);
    Opened opened(install);
    QVERIFY(opened.window);
    ui(*opened.window).Text1->setPlainText(QStringLiteral("Mehr Farben"));
    {
        // the local file is gone for the moment, the server stopped
        QFETCH(bool, server);
        const QString file = install.databaseFile();
        // Kept in an optional scoped to the block, so whatever DatabaseAway holds is released
        // before the checks that follow.
        std::optional<DatabaseAway> away;
        if (server) {
            away.emplace(install);
            QVERIFY2(away->held(), qPrintable(away->why()));
        } else {
            // Without a server the database file is renamed aside, and it is renamed back right
            // after the click so the main window can read it again.
            QVERIFY(QFile::rename(file, file + QStringLiteral(".weg")));
        }
        QTest::mouseClick(ui(*opened.window).cmdOK, Qt::LeftButton);
        if (!server)
            QVERIFY(QFile::rename(file + QStringLiteral(".weg"), file));
    }

    QVERIFY(sim.requests().isEmpty());
    const QList<ScriptedDialogs::Shown> shown = install.dialogs.shown;
    // (the main window, shown again, then tells that its list cannot be read)
    QVERIFY2(shown.size() >= 2, qPrintable(install.dialogs.texts().join(QStringLiteral("\n---\n"))));
    QCOMPARE(shown[0].icon, Dialogs::Icon::Critical);
    QCOMPARE(shown[0].title, QStringLiteral("Datenbankfehler aufgetreten!"));
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("Der Verbesserungsvorschlag wurde nicht gesendet.\r\n\r\n")),
             qPrintable(shown[0].text));
    // The fixed prefix, CR LFs included, is 52 characters, so more than 60 means at least 9
    // characters of the database's own message follow.
    QVERIFY(shown[0].text.size() > 60); // the database's own words follow
    QCOMPARE(shown[1].title, QStringLiteral("Einreichen schlug fehl"));
    QCOMPARE(shown[1].text, failureText);
}

// Enter on the focused button is not a click, and the title bar's close
// button leaves without sending: only a click and Esc send.
void TestSuggestion::enterAndClosingSendNothing()
{
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    sim.useIn(install);
    Opened opened(install);
    QVERIFY(opened.window);
    ui(*opened.window).Text1->setPlainText(QStringLiteral("Mehr Farben"));

    // The window must be exposed and active before focus can settle on the button, and focus
    // arrives asynchronously, hence the polled check.
    QVERIFY(QTest::qWaitForWindowExposed(opened.window));
    opened.window->activateWindow();
    QPushButton *send = ui(*opened.window).cmdOK;
    send->setFocus();
    QTRY_VERIFY(send->hasFocus());
    // Both the main Return key and the keypad Enter are tried; neither may send.
    QTest::keyClick(send, Qt::Key_Return);
    QTest::keyClick(send, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(opened.window->isVisible());

    opened.window->close();
    QTRY_VERIFY(!opened.window);
    QVERIFY(opened.main.isVisible());
    QVERIFY(sim.requests().isEmpty());
    // Closing with typed text asks nothing, unlike Esc, which asks before discarding.
    QVERIFY(install.dialogs.shown.isEmpty());
}

void TestSuggestion::windowAndHelp()
{
    TestInstall install;
    // No ShopSim here: nothing is sent in this test.
    Opened opened(install);
    QVERIFY(opened.window);
    SuggestionWindow *window = opened.window;
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvolo - Impressum"));
    QCOMPARE(ui(*window).lblTitle->text(), QStringLiteral("Verbesserung für Tarvolo der Quarnholt GmbH"));
    // The & mnemonic marker is stripped before comparing the button caption.
    QCOMPARE(ui(*window).cmdOK->text().remove(QLatin1Char('&')), QStringLiteral("Vorschlag senden"));
    // Neither minimize nor maximize button may be offered.
    QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ui(*window).Text1->setFocus();
    QTRY_VERIFY(ui(*window).Text1->hasFocus());
    ui(*window).Text1->setPlainText(QStringLiteral("abc"));
    // F1 opens the help window at the index topic and is consumed, so the text box is unchanged.
    QTest::keyClick(ui(*window).Text1, Qt::Key_F1);
    auto *help = qobject_cast<HelpWindow *>(VisibleWindow(QStringLiteral("HelpWindow")));
    QVERIFY(help);
    QCOMPARE(help->currentTopic(), QStringLiteral("index.htm"));
    QCOMPARE(ui(*window).Text1->toPlainText(), QStringLiteral("abc")); // the key did not reach the box
    help->close();

    // closing without sending shows the main window again
    window->close();
    QTRY_VERIFY(!opened.window);
    QVERIFY(opened.main.isVisible());
    QVERIFY(install.dialogs.shown.isEmpty());
}

// Test entry point for TestSuggestion.
TARVOLO_TEST_MAIN(TestSuggestion, StaysWithoutWindows)

#include "SuggestionTest.moc"
