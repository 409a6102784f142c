// The settings store on a real database made by the schema code: which row
// is a computer's record, the export defaults a reset puts in, what a save
// stores, and how every reader decides whether a flag is on.

#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/settings/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The computer whose rows the tests look up; "LAGER" rows belong to another computer and must stay
// untouched.
const QString Computer = QStringLiteral("KASSE-1");
// Fixed "now" for the update check and the click stamps, so stored times can be compared exactly.
const QDateTime Now(QDate(2026, 3, 5), QTime(14, 3, 27));

// Every export column with the value a reset of its target puts in.
const QHash<QString, QString> &exportDefaults()
{
    // Built once on first call. PRN_Drucker and XML_URL must match Sources below, since a reset
    // takes those two from there.
    static const QHash<QString, QString> defaults{
        {"TXT", "0"},
        {"TXT_Verzeichnis", "[AppPath]EXPORT\\"},
        {"TXT_Datei", "Tarvolo[Datum].txt"},
        {"TXT_Trennzeichen", ";"},
        {"TXT_Modus", "0"},
        {"TXT_Start", "0"},
        {"TXT_StartFile", "xdg-open"},
        {"TXT_StartParam", "[Verzeichnis][Dateiname]"},
        {"XLS", "0"},
        {"XLS_Verzeichnis", "[AppPath]EXPORT\\"},
        {"XLS_Datei", "Tarvolo[Datum].xlsx"},
        {"XLS_Start", "1"},
        {"XLS_Print", "1"},
        {"XLS_Modus", "1"},
        {"MDB", "0"},
        {"MDB_Verzeichnis", "[AppPath]EXPORT\\"},
        {"MDB_Datei", "Tarvolo[Datum].mdb"},
        {"MDB_Modus", "0"},
        {"PRN", "0"},
        {"PRN_Drucker", "Laser im Flur"},
        {"PRN_Vorschau", "0"},
        {"XML", "1"},
        {"XML_URL", "https://api.quarnholt.example"},
        {"XML_Parameter", "[Login][Data]"},
        {"XML_Browser", "0"},
    };
    return defaults;
}

// Printer and shop URL handed to every reset; all other defaults are fixed by the store.
const SettingsStore::ExportDefaultSources Sources{QStringLiteral("Laser im Flur"),
                                                  QStringLiteral("https://api.quarnholt.example")};

} // namespace

// Every test runs on a new database file made by the schema code in its own temporary directory,
// through one connection.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void recordOfComputer_data();
    void recordOfComputer();
    void resetPerTarget_data();
    void resetPerTarget();
    void saveExportRoundTrip_data();
    void saveExportRoundTrip();
    void saveExportWithoutRecord();
    void flagReadersAgree_data();
    void flagReadersAgree();
    void clicksStoreInEveryRowOfTheComputer_data();
    void clicksStoreInEveryRowOfTheComputer();
    void storedPort_data();
    void storedPort();

private:
    qint64 addRow(const QString &computer, const QString &status, const QString &exportSaved = QStringLiteral("0"));
    QString column(qint64 id, const QString &name);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DbConnection> m_db;
};

void TestSettingsStore::init()
{
    // A new directory per test, so rows from one test never reach the next.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString file = m_dir->filePath(QStringLiteral("bin.db"));
    const Outcome made = Schema::createDatabaseFile(file);
    // failure() is only read when the outcome is not ok, so its cause is printed.
    QVERIFY2(made.ok(), qPrintable(made ? QString() : made.failure().cause));
    m_db = std::make_unique<DbConnection>(file);
}

void TestSettingsStore::cleanup()
{
    // Released in reverse order of creation: the connection goes before the directory holding its
    // file.
    m_db.reset();
    m_dir.reset();
}

// Adds a row through the store and returns its ID. "row" in KName marks rows made by this helper.
qint64 TestSettingsStore::addRow(const QString &computer, const QString &status, const QString &exportSaved)
{
    return SettingsStore::AddRow(*m_db, SettingsRecord({{QStringLiteral("Computername"), computer},
                                                        {QStringLiteral("SetupStatus"), status},
                                                        {QStringLiteral("SetupExport"), exportSaved},
                                                        {QStringLiteral("KName"), QStringLiteral("row")}}));
}

// Reads one column of a row by ID as text. The name is pasted into the SQL, so only column names
// from the tests go there.
QString TestSettingsStore::column(qint64 id, const QString &name)
{
    return m_db->scalar(QStringLiteral("SELECT %1 FROM db07_Einstellungen WHERE ID = ?").arg(name), {id});
}

void TestSettingsStore::recordOfComputer_data()
{
    // Rows in the order they are added ("computer status exportSaved"); the
    // position (from 0) of the row the record is, -1 for none.
    QTest::addColumn<QStringList>("rows");
    // Position of the row Load must return, or -1.
    QTest::addColumn<int>("record");
    // Position of the row LoadSavedExport must return, or -1.
    QTest::addColumn<int>("savedExport");

    // Among KASSE-1 rows with status 1, the last one added (position 1) is the record. The
    // status-0 row added later and the "LAGER" row are not. No row has its export saved, so the
    // second lookup finds none.
    QTest::newRow("newest set-up row") << QStringList{"KASSE-1 1 0", "KASSE-1 1 0", "KASSE-1 0 0", "LAGER 1 0"} << 1
                                       << -1;
    // The record is position 1, but the saved export is the older set-up row 0. Row 2 has its
    // export flag but is not set up.
    QTest::newRow("saved export of an older row")
        << QStringList{"KASSE-1 1 1", "KASSE-1 1 0", "KASSE-1 0 1"} << 1 << 0;
    // "KASSE-1 " splits into an empty status. No KASSE-1 row is set up, so neither lookup finds a
    // row, even though row 0 has its export flag.
    QTest::newRow("not set up") << QStringList{"KASSE-1 0 1", "KASSE-1 ", "LAGER 1 1"} << -1 << -1;
    QTest::newRow("no row") << QStringList{"LAGER 1 1"} << -1 << -1;
}

void TestSettingsStore::recordOfComputer()
{
    QFETCH(QStringList, rows);
    QFETCH(int, record);
    QFETCH(int, savedExport);

    QList<qint64> ids;
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char(' '));
        // A missing third part defaults to "0".
        ids << addRow(parts.value(0), parts.value(1), parts.value(2, QStringLiteral("0")));
    }
    // Turns found or not found into an ID or -1, so one comparison covers both cases.
    const auto idOf = [](const std::optional<SettingsRecord> &found) {
        return found ? found->value(QStringLiteral("ID")).toLongLong() : -1;
    };
    QCOMPARE(idOf(SettingsStore::Load(*m_db, Computer)), record < 0 ? -1 : ids.at(record));
    QCOMPARE(idOf(SettingsStore::LoadSavedExport(*m_db, Computer)), savedExport < 0 ? -1 : ids.at(savedExport));
    if (record >= 0) {
        const SettingsRecord loaded = *SettingsStore::Load(*m_db, Computer);
        QCOMPARE(loaded["KName"], QStringLiteral("row"));
        // The loaded record carries every schema settings column, not only the four written by
        // addRow.
        QCOMPARE(loaded.columns(), Schema::settingsColumns());
    }
}

void TestSettingsStore::resetPerTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("reset");

    // Picks the columns named exactly like the prefix or starting with prefix plus "_". An empty
    // prefix picks all; for example, "TXT" picks "TXT" and "TXT_Modus" but no "XLS" column.
    const auto columnsOf = [](const QString &prefix) {
        QStringList names;
        for (auto it = exportDefaults().cbegin(); it != exportDefaults().cend(); ++it)
            if (prefix.isEmpty() || it.key() == prefix || it.key().startsWith(prefix + QLatin1Char('_')))
                names << it.key();
        return names;
    };
    for (const char *target : {"TXT", "XLS", "MDB", "PRN", "XML"})
        QTest::newRow(target) << QString::fromLatin1(target) << columnsOf(QString::fromLatin1(target));
    QTest::newRow("all five") << QString() << columnsOf(QString());
    // An unknown target resets no column.
    QTest::newRow("unknown target") << QStringLiteral("CSV") << QStringList();
}

void TestSettingsStore::resetPerTarget()
{
    QFETCH(QString, target);
    QFETCH(QStringList, reset);

    // every column edited, the export ones and the others
    SettingsRecord record;
    for (const QString &name : Schema::settingsColumns())
        record.set(name, QStringLiteral("edited"));

    // Resets the record in place; columns outside the target must keep "edited".
    SettingsStore::ResetExport(record, target, Sources);

    for (const QString &name : Schema::settingsColumns()) {
        const QString expected = reset.contains(name) ? exportDefaults().value(name) : QStringLiteral("edited");
        QVERIFY2(record.value(name) == expected, qPrintable(name + QStringLiteral(": ") + record.value(name)));
    }
    // ExportDefaults for the target covers exactly as many columns as the reset changed.
    QCOMPARE(SettingsStore::ExportDefaults(target, Sources).columns().size(), reset.size());
}

void TestSettingsStore::saveExportRoundTrip_data()
{
    QTest::addColumn<bool>("keepPrinter");
    QTest::newRow("with printer") << false;
    QTest::newRow("printer kept") << true;
}

// Saving writes into the record, meaning the newest set-up row. It trims, cuts and normalises
// values, then marks the export saved, while the older row stays as it was.
void TestSettingsStore::saveExportRoundTrip()
{
    QFETCH(bool, keepPrinter);

    const qint64 older = addRow(Computer, QStringLiteral("1"));
    const qint64 record = addRow(Computer, QStringLiteral("1"));
    // Both rows start with an old printer and preview on, so the effect of keepPrinter shows.
    m_db->exec(QStringLiteral("UPDATE db07_Einstellungen SET PRN_Drucker = 'Alt', PRN_Vorschau = '1'"));

    SettingsRecord values = SettingsStore::ExportDefaults(QString(), Sources);
    values.set("TXT", QStringLiteral("1"));
    // Surrounding blanks are trimmed on saving.
    values.set("TXT_Verzeichnis", QStringLiteral("  D:\\Bestellungen\\  "));
    // A tab is kept as it is, unlike a separator of blanks further down.
    values.set("TXT_Trennzeichen", QStringLiteral("\t"));
    values.set("TXT_Modus", QStringLiteral("1"));
    // 6000 characters are stored cut to 5000.
    values.set("XLS_Datei", QString(6000, QLatin1Char('x')));
    // "-1" is stored as "-".
    values.set("MDB_Modus", QStringLiteral("-1")); // a list without a choice
    // The trailing blank goes, but the inner line break stays.
    values.set("XML_Parameter", QStringLiteral("[Login]\n[Data] "));

    QVERIFY(SettingsStore::SaveExport(*m_db, Computer, values, keepPrinter));

    const std::optional<SettingsRecord> stored = SettingsStore::LoadSavedExport(*m_db, Computer);
    QVERIFY(stored);
    QCOMPARE((*stored)["ID"].toLongLong(), record);
    QCOMPARE((*stored)["SetupExport"], QStringLiteral("1"));
    QCOMPARE((*stored)["TXT"], QStringLiteral("1"));
    QCOMPARE((*stored)["TXT_Verzeichnis"], QStringLiteral("D:\\Bestellungen\\"));
    QCOMPARE((*stored)["TXT_Trennzeichen"], QStringLiteral("\t"));
    QCOMPARE((*stored)["TXT_Modus"], QStringLiteral("1"));
    QCOMPARE((*stored)["XLS_Datei"], QString(5000, QLatin1Char('x')));
    QCOMPARE((*stored)["MDB_Modus"], QStringLiteral("-"));
    QCOMPARE((*stored)["XML_Parameter"], QStringLiteral("[Login]\n[Data]"));
    QCOMPARE((*stored)["XML_URL"], QStringLiteral("https://api.quarnholt.example"));
    // With keepPrinter the record keeps its old printer and preview; otherwise the defaults
    // replace them.
    QCOMPARE((*stored)["PRN_Drucker"], keepPrinter ? QStringLiteral("Alt") : QStringLiteral("Laser im Flur"));
    QCOMPARE((*stored)["PRN_Vorschau"], keepPrinter ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE((*stored)["KName"], QStringLiteral("row"));

    // the older record is not the one the windows edit
    QCOMPARE(column(older, QStringLiteral("SetupExport")), QStringLiteral("0"));
    // The older row never received the export values.
    QCOMPARE(column(older, QStringLiteral("TXT_Datei")), QString());

    // a separator longer than ten characters and one of blanks
    values.set("TXT_Trennzeichen", QStringLiteral("  ;;;;;;;;;;;;  "));
    QVERIFY(SettingsStore::SaveExport(*m_db, Computer, values, keepPrinter));
    // Trimmed first, then cut to ten characters.
    QCOMPARE(column(record, QStringLiteral("TXT_Trennzeichen")), QStringLiteral(";;;;;;;;;;"));
    values.set("TXT_Trennzeichen", QStringLiteral(" "));
    QVERIFY(SettingsStore::SaveExport(*m_db, Computer, values, keepPrinter));
    // A separator of blanks only is stored empty.
    QCOMPARE(column(record, QStringLiteral("TXT_Trennzeichen")), QString());
}

// Without a set-up row for the computer, the save fails. It writes neither into the not-set-up row
// nor into another computer's row.
void TestSettingsStore::saveExportWithoutRecord()
{
    const qint64 waiting = addRow(Computer, QStringLiteral("0"));
    const qint64 other = addRow(QStringLiteral("LAGER"), QStringLiteral("1"));

    QVERIFY(!SettingsStore::SaveExport(*m_db, Computer, SettingsStore::ExportDefaults(QString(), Sources), false));

    for (const qint64 id : {waiting, other}) {
        QCOMPARE(column(id, QStringLiteral("SetupExport")), QStringLiteral("0"));
        QCOMPARE(column(id, QStringLiteral("XML")), QString());
    }
}

// Only "1", with or without surrounding blanks, counts as on. "01", "2", "-1", words and empty
// text are off.
void TestSettingsStore::flagReadersAgree_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("on");

    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("1 between blanks") << QStringLiteral(" 1 ") << true;
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("2") << QStringLiteral("2") << false;
    QTest::newRow("01") << QStringLiteral("01") << false;
    QTest::newRow("-1") << QStringLiteral("-1") << false;
    QTest::newRow("word") << QStringLiteral("ja") << false;
}

void TestSettingsStore::flagReadersAgree()
{
    QFETCH(QString, text);
    QFETCH(bool, on);

    const qint64 id = addRow(Computer, QStringLiteral("1"));
    // The next update check is set one day before Now, so the check is due exactly when
    // CheckUpdates is on.
    m_db->exec(QStringLiteral("UPDATE db07_Einstellungen SET InternetFix = ?, CheckUpdates = ?, "
                              "CheckUpdatesNext = ?, TXT = ?, TXT_Start = ? WHERE ID = ?"),
               {text, text, DbText::fromDateTime(Now.addDays(-1)), text, text, id});

    // Every reader must give the same answer for the same text: flagOn, record flags, InternetFix,
    // the update check and the basic settings.
    QCOMPARE(Settings::flagOn(text), on);
    const SettingsRecord record = *SettingsStore::Load(*m_db, Computer);
    QCOMPARE(record.flag("TXT"), on);
    QCOMPARE(record.flag("TXT_Start"), on);
    QCOMPARE(SettingsStore::InternetFix(*m_db, Computer), std::optional<bool>(on));
    QCOMPARE(SettingsStore::UpdateCheckDue(record, Now), on);
    const BasicSettings basic = *SettingsStore::LoadBasic(*m_db, Computer);
    QCOMPARE(basic.internetFix, on);
    QCOMPARE(basic.checkUpdates, on);
}

void TestSettingsStore::clicksStoreInEveryRowOfTheComputer_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("stamped"); // Datum set to the time of the click

    for (const char *target : {"TXT", "XLS", "MDB", "PRN", "XML"})
        QTest::newRow(target) << QString::fromLatin1(target) << true << false;
    // Scanner options also stamp Datum with the click time; export toggles do not.
    QTest::newRow("ScanReadDelAfter") << QStringLiteral("ScanReadDelAfter") << true << true;
    QTest::newRow("ScanReadCloseAfter") << QStringLiteral("ScanReadCloseAfter") << true << true;
    QTest::newRow("not a box") << QStringLiteral("KNR") << false << false;
}

// A click stores into every row of this computer, set up or not, and never into another computer's
// rows.
void TestSettingsStore::clicksStoreInEveryRowOfTheComputer()
{
    QFETCH(QString, column);
    QFETCH(bool, stored);
    QFETCH(bool, stamped);

    const QList<qint64> mine{addRow(Computer, QStringLiteral("1")), addRow(Computer, QStringLiteral("0"))};
    const qint64 other = addRow(QStringLiteral("LAGER"), QStringLiteral("1"));

    // Scanner columns go through SaveScannerOption and all others through SaveExportToggle.
    const bool scanner = column.startsWith(QLatin1String("ScanRead"));
    const bool accepted = scanner ? SettingsStore::SaveScannerOption(*m_db, Computer, column, true, Now)
                                  : SettingsStore::SaveExportToggle(*m_db, Computer, column, true);
    // KNR is no check box, so both savers refuse it.
    if (column == QLatin1String("KNR")) // refused by both
        QVERIFY(!SettingsStore::SaveScannerOption(*m_db, Computer, column, true, Now));
    QCOMPARE(accepted, stored);

    for (const qint64 id : mine) {
        QCOMPARE(this->column(id, column), stored ? QStringLiteral("1") : QString());
        QCOMPARE(this->column(id, QStringLiteral("Datum")), stamped ? DbText::fromDateTime(Now) : QString());
    }
    QCOMPARE(this->column(other, column), QString());
    QCOMPARE(this->column(other, QStringLiteral("Datum")), QString());
}

void TestSettingsStore::storedPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port"); // 0 for none

    QTest::newRow("COM3") << QStringLiteral("3") << 3;
    // Surrounding blanks are ignored.
    QTest::newRow("COM16 between blanks") << QStringLiteral(" 16 ") << 16;
    QTest::newRow("0") << QStringLiteral("0") << 0;
    // Ports run from 1 to 16, so 17 is no port, just like 0.
    QTest::newRow("17") << QStringLiteral("17") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("name") << QStringLiteral("COM3") << 0;
}

void TestSettingsStore::storedPort()
{
    QFETCH(QString, text);
    QFETCH(int, port);

    const SettingsRecord record({{QStringLiteral("COMport"), text}});
    // No port reads as 0 here.
    QCOMPARE(record.port().value_or(0), port);
    // the basic settings window shows no port for one it cannot show
    QCOMPARE(BasicSettings::fromRecord(record).portIndex, port - 1);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
