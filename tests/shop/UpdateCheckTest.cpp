// The update check against the local shop server, from the real main
// window's menu and its start-up: what is asked, what is logged, when the
// next automatic check falls due and how the updater is started.

#include "MainControls.h"
#include "ShopSim.h"
#include "TestInstall.h"
#include "TestMain.h"

#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Windows.h"
#include "core/shop/UpdateCheck.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Every clock hook in this file returns this moment, so a moved next check is exactly seven days
// on at 09:15:00, and the stored earlier value lies before it, which makes an automatic check due.
const QDateTime now(QDate(2026, 3, 2), QTime(9, 15, 0)); // a Monday
// CheckUpdatesNext as it stands before each check, written as day.month.year text. Tests that
// expect no move compare the stored text with this same string, so any rewrite, even to an equal
// moment, would show.
const QString earlier = QStringLiteral("20.02.2026 08:00:00");

// One recorded call of startProgram, so a test can check the program path and arguments without
// launching anything.
struct Started
{
    QString program;
    QStringList arguments;
};

// Reads the event log in ID order and keeps only the update-check entries. Each kept entry must
// carry this computer's name as reference and "-VB" as user. The first one that does not replaces
// the whole result with a one-line complaint, so the caller's list comparison fails and names the
// cause. When success is given, the Erfolg column of each kept entry is appended in the same
// order, which gives a list parallel to the remarks.
QStringList logRemarks(TestInstall &install, QStringList *success = nullptr)
{
    QStringList remarks;
    const auto db = install.db();
    DbRows rows = db->query(QStringLiteral(
        "SELECT Vorgang, VorgangID, Bemerkung, Benutzer, Erfolg FROM db15_LogfileNubrel ORDER BY ID"));
    while (rows.next()) {
        if (rows.text(QStringLiteral("Vorgang")) != QLatin1String("ImportScan_UpdateCheck"))
            continue;
        if (rows.text(QStringLiteral("VorgangID")) != LocalComputerName()
            || rows.text(QStringLiteral("Benutzer")) != QLatin1String("-VB"))
            return {QStringLiteral("entry with a wrong reference or user")};
        remarks << rows.text(QStringLiteral("Bemerkung"));
        if (success)
            *success << rows.text(QStringLiteral("Erfolg"));
    }
    return remarks;
}

// The next automatic check as stored text. It is compared as text, so the written format matters
// as much as the moment.
QString nextCheck(TestInstall &install)
{
    return install.db()->scalar(QStringLiteral("SELECT CheckUpdatesNext FROM db07_Einstellungen"));
}

// Walks the main window's menu bar menu by menu and returns the first item whose text equals the
// given one exactly, the mnemonic ampersand included. It returns null when nothing matches, which
// the caller checks before triggering.
QAction *menuItem(MainWindow &window, const QString &text)
{
    for (QAction *menu : ui(window).menuBar->actions()) {
        for (QAction *item : menu->menu()->actions()) {
            if (item->text() == text)
                return item;
        }
    }
    return nullptr;
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void failedExchangeOffersNothing_data();
    void failedExchangeOffersNothing();
    void checkOnlyReports_data();
    void checkOnlyReports();
    void updaterThatCannotStart();
    void updaterIsReallyStarted();
    void weeklyCheckAtStart();
};

// Each row pairs what the shop answers with the one dialog that follows and its effects. Only an
// up-to-date answer or an accepted update moves the next check. A declined offer leaves the next
// check where it was.
void TestUpdateCheck::answers_data()
{
    QTest::addColumn<QJsonObject>("shop");
    QTest::addColumn<bool>("answer");       // to the question, if one comes
    QTest::addColumn<QString>("offered");    // version in the question; empty: none asked
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("moved");         // CheckUpdatesNext now + 7 days
    QTest::addColumn<bool>("updaterStarted");

    // "current" is the shop's word for no newer version. It is shown as information, not as a
    // question, and no version is offered.
    QTest::newRow("current") << QJsonObject{{"version", "current"}} << false << QString()
                             << "Version ist aktuell" << true << false;
    QTest::newRow("newer, yes") << QJsonObject{{"version", "2.1.7"}} << true << "2.1.7"
                                << "neue Version 2.1.7 laden" << true << true;
    // Declining starts nothing and keeps CheckUpdatesNext at its old value. The logged remark
    // differs from the accepted case only by NICHT.
    QTest::newRow("newer, no") << QJsonObject{{"version", "2.1.7"}} << false << "2.1.7"
                               << "neue Version 2.1.7 NICHT laden" << false << false;
    // the shop's text is shown and logged without any change
    QTest::newRow("odd version text") << QJsonObject{{"version", "3.0 Beta – Größe & <neu>"}} << false
                                      << "3.0 Beta – Größe & <neu>" << "neue Version 3.0 Beta – Größe & <neu> NICHT laden"
                                      << false << false;
    // text after the version's end is part of the version
    QTest::newRow("current with tail")
        << QJsonObject{{"answers", QJsonObject{{"GetUpdatesAmIOld",
                                                "<DATA><result>ok</result><version>current</version></DATA>"}}}}
        << false << "current</DATA>" << "neue Version current</DATA> NICHT laden" << false << false;
}

// With CheckUpdates at 0 the start-up sends nothing, so the one request the shop sees comes from
// the menu item. The context's update-check hook is replaced so that the real UpdateCheck runs
// with the real closing of all forms, but with a program start that is only recorded and reports
// success.
void TestUpdateCheck::answers()
{
    QFETCH(QJsonObject, shop);
    QFETCH(bool, answer);
    QFETCH(QString, offered);
    QFETCH(QString, remark);
    QFETCH(bool, moved);
    QFETCH(bool, updaterStarted);

    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(shop), qPrintable(sim.error()));
    sim.useIn(install);
    // Every date the check computes comes from this hook, which makes the moved next-check value
    // predictable.
    install.context().clock = [] { return now; };
    // switched off: the start-up does not check, the menu item still does
    install.addSettingsRow({{"CheckUpdates", "0"}, {"CheckUpdatesNext", earlier}});
    // The scripted reply to a yes/no question. It goes unused when only information is shown.
    install.dialogs.answers = {answer};
    QList<Started> started;
    // The menu item and the start-up both reach the check through this hook; manual tells which of
    // the two asked.
    install.context().updateCheck = [&started](AppContext &context, bool manual) {
        UpdateCheck check(context);
        check.closeProgram = &CloseAllForms;
        check.startProgram = [&started](const QString &program, const QStringList &arguments) {
            started.append({program, arguments});
            // Reporting success makes the check go on to close all forms, which the window's
            // visibility shows at the end.
            return true;
        };
        RunUpdateCheck(context, check, manual);
    };

    MainWindow window(install.context());
    QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
    // Nothing has reached the shop yet: the switched-off automatic check made no request during
    // startUp.
    QVERIFY(sim.requests().isEmpty());
    QAction *item = menuItem(window, QStringLiteral("&Updates prüfen"));
    QVERIFY(item);
    // The assertions read requests, dialogs and log right after trigger, so the whole exchange has
    // to finish inside this call.
    item->trigger();

    const QList<QJsonObject> requests = sim.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].value(QStringLiteral("action")).toString(), QStringLiteral("GetUpdatesAmIOld"));
    // The request document is also written to the main window's XML text box, with the action in
    // its do element.
    QVERIFY(ui(window).txtXML->toPlainText().contains(QLatin1String("<do>GetUpdatesAmIOld</do>")));

    // Exactly one dialog appears: either the information box or the question, never both.
    QCOMPARE(install.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown &shown = install.dialogs.shown[0];
    if (offered.isEmpty()) {
        QVERIFY(!shown.question);
        QCOMPARE(shown.icon, Dialogs::Icon::Information);
        QCOMPARE(shown.title, QStringLiteral("Aktuell"));
        QCOMPARE(shown.text, QStringLiteral("Ihre Version ist aktuell!"));
    } else {
        QVERIFY(shown.question);
        QCOMPARE(shown.icon, Dialogs::Icon::Question);
        QCOMPARE(shown.title, QStringLiteral("Update jetzt starten?"));
        // The offered version goes in verbatim between the parentheses. With "2.1.7" the text
        // reads "Es gibt eine neuere Version (2.1.7)", then CR LF twice and the question.
        QCOMPARE(shown.text, QStringLiteral("Es gibt eine neuere Version (") + offered
                                 + QStringLiteral(")\r\n\r\nMöchten Sie das Update jetzt ausführen?"));
    }
    QStringList success;
    // One log entry per check, with success "1" even when the user declines.
    QCOMPARE(logRemarks(install, &success), QStringList{remark});
    QCOMPARE(success, QStringList{QStringLiteral("1")});
    // Moved means seven days after the clock: from 09:15:00 on the fixed day to 09:15:00 a week
    // later, in the database's date text.
    QCOMPARE(nextCheck(install), moved ? DbText::fromDateTime(now.addDays(7)) : earlier);

    if (updaterStarted) {
        QCOMPARE(started.size(), 1);
        // The updater is expected as eupdate in the install folder, started with -autoupdate as
        // its only argument.
        QCOMPARE(started[0].program, install.path(QStringLiteral("eupdate")));
        QCOMPARE(started[0].arguments, QStringList{QStringLiteral("-autoupdate")});
        QVERIFY(!window.isVisible()); // every window closed: the program ends
    } else {
        // Without an accepted offer nothing is started and the window stays open.
        QVERIFY(started.isEmpty());
        QVERIFY(window.isVisible());
    }
}

void TestUpdateCheck::failedExchangeOffersNothing_data()
{
    QTest::addColumn<QStringList>("shopOptions");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QStringList>("messages");

    const QString refused = QStringLiteral("<DATA><result>error</result><message>Anfrage abgelehnt</message></DATA>");
    const QString failed = QStringLiteral(
        "Die Prüfung auf eine neuere Version ist fehlgeschlagen. Bitte versuchen Sie es später erneut.");
    // From the menu the user sees the exchange's own message, here the shop's raw refusal
    // document, and then the general failure text.
    QTest::newRow("refused, menu") << QStringList{"--refuse"} << true << QStringList{refused, failed};
    // at start the exchange's own message is all the user sees
    QTest::newRow("refused, at start") << QStringList{"--refuse"} << false << QStringList{refused};
    // A 500 status is an internet error whose text quotes the start of the shop's body. The body
    // itself is an ordinary up-to-date answer, so the status alone decides the failure.
    QTest::newRow("server error, menu")
        << QStringList{"--status", "500"} << true
        << QStringList{"Internet-Fehler: Der Webshop antwortete mit dem HTTP-Status 500 Error. Antwort des Webshops: <DATA><result>ok</result><version>current</version>", failed};
}

void TestUpdateCheck::failedExchangeOffersNothing()
{
    QFETCH(QStringList, shopOptions);
    QFETCH(bool, manual);
    QFETCH(QStringList, messages);

    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start({}, shopOptions), qPrintable(sim.error()));
    sim.useIn(install);
    install.context().clock = [] { return now; };
    // Automatic checks are on and due. A failure must leave the date due, so that the next start
    // tries again.
    install.addSettingsRow({{"CheckUpdates", "1"}, {"CheckUpdatesNext", earlier}});
    // Two yes replies are ready. Any question would therefore be answered yes and start the
    // updater, so a zero start count shows that none was asked.
    install.dialogs.answers = {true, true};
    UpdateCheck check(install.context());
    int starts = 0;
    // Counts attempts and reports success from the first call on, so a start would look successful
    // to the check.
    check.startProgram = [&starts](const QString &, const QStringList &) { return ++starts > 0; };

    // The check runs here without a main window, with this UpdateCheck passed in explicitly.
    RunUpdateCheck(install.context(), check, manual);

    QCOMPARE(sim.requests().size(), 1);
    QCOMPARE(starts, 0);
    QStringList texts;
    for (const auto &shown : install.dialogs.shown) {
        // Every dialog must be plain information. A question would show its own text in the
        // failure message.
        QVERIFY2(!shown.question, qPrintable(shown.text));
        texts << shown.text;
    }
    QCOMPARE(texts, messages);
    QStringList success;
    // A failed check logs one fixed remark with Erfolg "0", whatever the cause.
    QCOMPARE(logRemarks(install, &success), QStringList{QStringLiteral("Update-Prüfung fehlgeschlagen")});
    QCOMPARE(success, QStringList{QStringLiteral("0")});
    QCOMPARE(nextCheck(install), earlier); // still due at the next start
}

void TestUpdateCheck::checkOnlyReports_data()
{
    QTest::addColumn<QJsonObject>("shop");
    QTest::addColumn<QStringList>("shopOptions");
    QTest::addColumn<bool>("toldMinutesAgo"); // an internet error message shown 5 minutes ago
    QTest::addColumn<bool>("manual");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("message"); // the exchange's message for the window; empty: none
    QTest::addColumn<QStringList>("remarks");

    // The states go into the data rows as int and are compared as int.
    const int upToDate = int(UpdateCheckResult::State::UpToDate);
    const int newer = int(UpdateCheckResult::State::Newer);
    const int failed = int(UpdateCheckResult::State::Failed);
    QTest::newRow("current") << QJsonObject{{"version", "current"}} << QStringList() << false << true << upToDate
                             << QString() << QString() << QStringList();
    QTest::newRow("newer") << QJsonObject{{"version", "2.1.7"}} << QStringList() << false << true << newer << "2.1.7"
                           << QString() << QStringList();
    // A refusal at start hands back the shop's raw answer as failure text, with the export-failure
    // title, for the caller to show.
    QTest::newRow("refused, at start")
        << QJsonObject() << QStringList{"--refuse"} << false << false << failed << QString()
        << "<DATA><result>error</result><message>Anfrage abgelehnt</message></DATA>"
        << QStringList{"Update-Prüfung fehlgeschlagen"};
    // failed all the same, with nothing of the exchange's own to tell
    QTest::newRow("server error told minutes ago")
        << QJsonObject() << QStringList{"--status", "500"} << true << true << failed << QString() << QString()
        << QStringList{"Update-Prüfung fehlgeschlagen"};
}

// The check decides and hands back; it shows nothing, asks nothing, starts
// nothing, and moves the next check only once the user was told.
void TestUpdateCheck::checkOnlyReports()
{
    QFETCH(QJsonObject, shop);
    QFETCH(QStringList, shopOptions);
    QFETCH(bool, toldMinutesAgo);
    QFETCH(bool, manual);
    QFETCH(int, state);
    QFETCH(QString, version);
    QFETCH(QString, message);
    QFETCH(QStringList, remarks);

    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start(shop, shopOptions), qPrintable(sim.error()));
    sim.useIn(install);
    install.context().clock = [] { return now; };
    install.addSettingsRow({{"CheckUpdates", "1"}, {"CheckUpdatesNext", earlier}});
    // Marks an internet error as shown five minutes before the clock, at 09:10:00 against
    // 09:15:00. That is inside the quarter hour in which no second internet error message is
    // given, so failure.text stays empty while failure.cause and the log still record the failure.
    if (toldMinutesAgo)
        install.db()->exec(QStringLiteral("UPDATE db20_System SET InetErr = ? WHERE ID = '1'"),
                           {DbText::fromDateTime(now.addSecs(-5 * 60))});
    UpdateCheck check(install.context());
    int starts = 0;
    check.startProgram = [&starts](const QString &, const QStringList &) { return ++starts > 0; };
    bool closed = false;
    // closeProgram is recorded too, so a call to it would show as closed set to true.
    check.closeProgram = [&closed] { closed = true; };

    // The test requires a value even for a failed exchange: failure travels inside
    // UpdateCheckResult, not as an empty Result.
    const Result<UpdateCheckResult> checked = check.GetUpdatesAmIOld(manual);
    QVERIFY(checked);
    const UpdateCheckResult &result = checked.value();

    QCOMPARE(int(result.state), state);
    QCOMPARE(result.version, version);
    // The manual flag comes back unchanged for the caller to act on.
    QCOMPARE(result.manual, manual);
    QCOMPARE(result.failure.text, message);
    if (!message.isEmpty())
        QCOMPARE(result.failure.title, QStringLiteral("Datenexport in den Webshop schlug fehl."));
    // Every failed result must name a cause, even when no message text is left for the user.
    if (result.state == UpdateCheckResult::State::Failed)
        QVERIFY(!result.failure.cause.isEmpty());
    // Nothing is shown. On failure the texts of any dialogs are joined into the test message.
    QVERIFY2(install.dialogs.shown.isEmpty(), qPrintable(install.dialogs.texts().join(QLatin1Char('\n'))));
    QCOMPARE(starts, 0);
    QVERIFY(!closed);
    // Up-to-date and newer results log nothing yet; only a failure logs during the check itself.
    QCOMPARE(logRemarks(install), remarks);
    // The check alone never moves the next check, whatever the state.
    QCOMPARE(nextCheck(install), earlier);

    if (result.state == UpdateCheckResult::State::UpToDate) {
        // NoteUpToDate is the step after the user was told. It returns true, moves the next check
        // seven days past the clock, and writes the up-to-date remark as the only log entry.
        QVERIFY(check.NoteUpToDate());
        QCOMPARE(nextCheck(install), DbText::fromDateTime(now.addDays(7)));
        QCOMPARE(logRemarks(install), QStringList{QStringLiteral("Version ist aktuell")});
    }
}

void TestUpdateCheck::updaterThatCannotStart()
{
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start({{"version", "2.0.0"}}), qPrintable(sim.error()));
    sim.useIn(install);
    install.context().clock = [] { return now; };
    // With automatic checks off, startUp sends and shows nothing, so both dialogs counted below
    // come from the explicit check.
    install.addSettingsRow({{"CheckUpdates", "0"}, {"CheckUpdatesNext", earlier}});
    install.dialogs.answers = {true};
    MainWindow window(install.context());
    QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);

    // no updater in the program folder: the real start fails
    RunUpdateCheck(install.context(), true);

    // The first dialog is the question answered yes. The second is the critical error naming the
    // updater with native separators.
    QCOMPARE(install.dialogs.shown.size(), 2);
    QCOMPARE(install.dialogs.shown[1].icon, Dialogs::Icon::Critical);
    QCOMPARE(install.dialogs.shown[1].text,
             QStringLiteral("Das Update-Programm ") + QDir::toNativeSeparators(install.path(QStringLiteral("eupdate")))
                 + QStringLiteral(" konnte nicht gestartet werden."));
    QStringList success;
    // The accepted offer is logged with success 1 before the start attempt; the failed start adds
    // a second entry with success 0.
    QCOMPARE(logRemarks(install, &success),
             (QStringList{"neue Version 2.0.0 laden", "Update-Programm konnte nicht gestartet werden"}));
    QCOMPARE(success, (QStringList{"1", "0"}));
    // A failed start keeps the next check due and leaves the window open.
    QCOMPARE(nextCheck(install), earlier);
    QVERIFY(window.isVisible()); // the program goes on
}

void TestUpdateCheck::updaterIsReallyStarted()
{
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start({{"version", "2.0.0"}}), qPrintable(sim.error()));
    sim.useIn(install);
    // Automatic checks off and no clock set: only the explicit call below reaches the shop.
    install.addSettingsRow({{"CheckUpdates", "0"}});
    install.dialogs.answers = {true};

    // a stand-in updater that notes where and with what it ran
    const QString updater = install.path(QStringLiteral("eupdate"));
    const QString note = install.path(QStringLiteral("eupdate.ran"));
    QFile script(updater);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes its working directory and arguments into a temporary file and then renames
    // it, so the note appears only once complete and can be read as soon as it exists.
    script.write("#!/bin/sh\necho \"$(pwd)|$*\" > eupdate.tmp && mv eupdate.tmp eupdate.ran\n");
    script.close();
    // Adds the owner's execute bit to the existing permissions; without it the start fails as in
    // the test before.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

    RunUpdateCheck(install.context(), true);

    // QTRY_VERIFY polls with the event loop running, because the started process runs on its own
    // and finishes later.
    QTRY_VERIFY(QFile::exists(note));
    QFile ran(note);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    // The note proves the updater ran in the install folder, compared as canonical paths, with
    // -autoupdate as its only argument.
    QCOMPARE(QString::fromLocal8Bit(ran.readAll()).trimmed(),
             QDir(install.folder()).canonicalPath() + QStringLiteral("|-autoupdate"));
}

void TestUpdateCheck::weeklyCheckAtStart()
{
    TestInstall install;
    ShopSim sim;
    QVERIFY2(sim.start({{"version", "current"}}), qPrintable(sim.error()));
    sim.useIn(install);
    QDateTime today = now;
    // The hook captures today by reference, so each start below sees the value assigned just
    // before it.
    install.context().clock = [&today] { return today; };
    install.addSettingsRow({{"CheckUpdates", "1"}, {"CheckUpdatesNext", earlier}});

    // Each call builds, starts and destroys a fresh main window, as a new program start would.
    const auto start = [&install] {
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
    };
    start(); // due: checked, found current, next check a week on
    QCOMPARE(sim.requests().size(), 1);
    // At start, an up-to-date answer is told with the same information box as from the menu.
    QCOMPARE(install.dialogs.texts(), QStringList{QStringLiteral("Ihre Version ist aktuell!")});
    QCOMPARE(nextCheck(install), DbText::fromDateTime(now.addDays(7)));

    // At exactly the stored next-check moment, 09:15:00 seven days on, no request is made.
    today = now.addDays(7); // the Monday a week later: not yet
    start();
    QCOMPARE(sim.requests().size(), 1);
    // One minute after midnight on the following day the check is due, and a second request goes
    // out.
    today = QDateTime(now.date().addDays(8), QTime(0, 1)); // the Tuesday after it
    start();
    QCOMPARE(sim.requests().size(), 2);
}

TARVOLO_TEST_MAIN(TestUpdateCheck, StaysWithoutWindows)

#include "UpdateCheckTest.moc"
