// The start-up sequence on its own, without a window: what it decides from
// the main database and the switches it sets, on both engines.

#include "TestInstall.h"

#include "core/app/StartUp.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"

#include <QtTest>

class StartUpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRunThenReady_data() { EngineRows(); }
    void firstRunThenReady();
    void missingDatabaseStops();
};

void StartUpTest::firstRunThenReady()
{
    TestInstall install;
    ON_ENGINE(install);
    AppContext &context = install.context();
    context.clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 3, 27)); };
    // what an earlier run left switched on is decided again
    context.switches.ForeignBarcodeMode = true;

    // no settings record for this computer: a first run, and the log says so
    StartUpResult start = PrepareStart(context);
    QCOMPARE(start.outcome, StartUpResult::Outcome::FirstRun);
    QVERIFY(start.messages.isEmpty());
    QVERIFY(!start.settings);
    QVERIFY(context.switches.FirstRun);
    QVERIFY(!context.switches.ForeignBarcodeMode);
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT Bemerkung FROM db15_LogfileNubrel WHERE Vorgang = ?"),
                                  {QStringLiteral("ImportScan_StartSetup")}),
             QStringLiteral("Setup wird gestartet"));

    // with a record, the marker and a check due yesterday: ready
    install.addSettingsRow({{QStringLiteral("COMport"), QStringLiteral("3")},
                            {QStringLiteral("InternetFix"), QStringLiteral("1")},
                            {QStringLiteral("CheckUpdates"), QStringLiteral("1")},
                            {QStringLiteral("CheckUpdatesNext"), QStringLiteral("04.03.2026 09:00:00")}});
    install.db()->exec(QStringLiteral("UPDATE db20_System SET CodeSetParam = ? WHERE ID = '1'"),
                       {QString::fromLatin1(Schema::ForeignBarcodeMarker)});
    start = PrepareStart(context);
    QCOMPARE(start.outcome, StartUpResult::Outcome::Ready);
    QVERIFY(start.settings);
    QCOMPARE(start.settings->port(), std::optional<int>(3));
    QVERIFY(start.updateDue);
    QVERIFY(!context.switches.FirstRun);
    QVERIFY(context.switches.ForeignBarcodeMode);
    QVERIFY(context.switches.InternetFixOn);
}

void StartUpTest::missingDatabaseStops()
{
    TestInstall install(false);
    const StartUpResult start = PrepareStart(install.context());
    QCOMPARE(start.outcome, StartUpResult::Outcome::Stopped);
    QCOMPARE(start.messages.size(), 2);
    QCOMPARE(start.messages[0].icon, Dialogs::Icon::Critical);
    QCOMPARE(start.messages[0].title, QStringLiteral("Datenbankfehler aufgetreten!"));
    QVERIFY(start.messages[0].text.startsWith(QStringLiteral("Allgemeiner Datenbankfehler aufgetreten.")));
    QVERIFY(start.messages[0].text.contains(QStringLiteral("\r\n\r\nUrsache: ")));
    QCOMPARE(start.messages[1].title, QStringLiteral("Programmfehler"));
    QCOMPARE(start.messages[1].text, QStringLiteral("Die Anwendung wird aufgrund eines Fehlers beendet."));
    // nothing was shown by the core itself
    QVERIFY(install.dialogs.texts().isEmpty());
}

QTEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
