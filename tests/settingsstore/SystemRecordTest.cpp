// The system record store on both engines: what a made database holds, what
// it stores, and a database whose record is gone.

#include "TestInstall.h"

#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/settings/SystemRecord.h"

#include <QtTest>

class SystemRecordTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seededRecordReadsAndStores_data() { EngineRows(); }
    void seededRecordReadsAndStores();
    void missingRecordReadsAsNothing_data() { EngineRows(); }
    void missingRecordReadsAsNothing();
};

void SystemRecordTest::seededRecordReadsAndStores()
{
    TestInstall install;
    ON_ENGINE(install);
    const SystemRecord record(install.databaseTarget());

    QCOMPARE(record.version(), std::optional<QString>(QString::fromLatin1(Schema::DatabaseVersion)));
    QCOMPARE(record.shopApiUrl(), QStringLiteral("https://api.quarnholt.example/_global/api/send.asp"));
    QCOMPARE(record.shopWebHost(), QStringLiteral("www.quarnholt.example"));
    QCOMPARE(record.supportCode(), QStringLiteral("5130867k"));
    const std::optional<SystemRecord::ShopLogin> login = record.shopLogin();
    QVERIFY(login);
    QCOMPARE(login->version, QString::fromLatin1(Schema::DatabaseVersion));
    QCOMPARE(login->apiLogin, QStringLiteral("Tk4WqZ9pBn3JvY6hMs1Ex"));
    QCOMPARE(login->apiPassword, QStringLiteral("Jq5tRwe_3Nk8ZsTuLmb_h72K"));
    QCOMPARE(login->apiSecret, QStringLiteral("W3pHtNz_kq47RfmsVuEaWoLQjGnCyRbTfZ"));

    QVERIFY(!record.foreignBarcodeMode());
    record.storeForeignBarcodeMarker();
    QVERIFY(record.foreignBarcodeMode());

    // no internet error told yet; a stored time reads back to the second
    QVERIFY(!record.lastInternetError().isValid());
    const QDateTime told(QDate(2026, 3, 5), QTime(14, 3, 27));
    record.setLastInternetError(told);
    QCOMPARE(record.lastInternetError(), told);

    // on a connection the caller holds, the statements are part of its
    // transaction: undone with it
    auto db = install.db();
    {
        DbTransaction transaction(*db);
        SystemRecord(*db).setLastInternetError(told.addSecs(3600));
        QCOMPARE(SystemRecord(*db).lastInternetError(), told.addSecs(3600));
    }
    QCOMPARE(record.lastInternetError(), told);

    // a text that is no time tells nothing
    db->exec(QStringLiteral("UPDATE db20_System SET InetErr = ? WHERE ID = '1'"), {QStringLiteral("gestern")});
    QVERIFY(!record.lastInternetError().isValid());
}

void SystemRecordTest::missingRecordReadsAsNothing()
{
    TestInstall install;
    ON_ENGINE(install);
    install.db()->exec(QStringLiteral("DELETE FROM db20_System"));
    const SystemRecord record(install.databaseTarget());

    QCOMPARE(record.version(), std::nullopt);
    QVERIFY(!record.shopLogin());
    QCOMPARE(record.shopApiUrl(), QString());
    QCOMPARE(record.supportCode(), QString());
    QVERIFY(!record.foreignBarcodeMode());
    // storing into no record stores nothing and fails nothing
    record.storeForeignBarcodeMarker();
    record.setLastInternetError(QDateTime::currentDateTime());
    QVERIFY(!record.lastInternetError().isValid());
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db20_System")), QStringLiteral("0"));
}

QTEST_MAIN(SystemRecordTest)
#include "SystemRecordTest.moc"
