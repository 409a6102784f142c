/*
 * Builds the test data the export tests run against: a fixed clock on the installation's context,
 * scan rows in db03_ArtikelScan, a settings row in db07_Einstellungen made of defaults plus
 * overrides, and readers for one settings column and for the db15_LogfileNubrel event log. Every
 * helper goes through install.db(), so it sees the same database the run under test uses. Scans
 * and settings must be added before a run starts, since the run reads them.
 */
#include "ExportFixture.h"

#include "core/db/Database.h"
#include "ui/shell/CommonServices.h"

#include <QtTest>

ExportFixture::ExportFixture()
{
    // Every run reads this clock, so names built from [Datum] come out the same on every test run;
    // the tests expect the seconds left out of the name.
    context().clock = [] { return QDateTime(QDate(2008, 2, 16), QTime(9, 15, 30)); };
}

void ExportFixture::addScan(const QString &anr, int scanId, const QString &user, const QString &datum)
{
    // Status is always written as '0'. Datum is stored as the string given, so callers must pass
    // it in the day.month.year hour:minute:second form the other tests use.
    install.db()->insert(QStringLiteral("db03_ArtikelScan"), {{QStringLiteral("ANR"), anr},
                                                              {QStringLiteral("ScanID"), scanId},
                                                              {QStringLiteral("Benutzer"), user},
                                                              {QStringLiteral("Datum"), datum},
                                                              {QStringLiteral("Status"), QStringLiteral("0")}});
}

void ExportFixture::addScans(const QStringList &positions)
{
    auto db = install.db();
    // All rows go in under one transaction and become visible together at commit; if anything
    // throws before commit is reached, commit is never called.
    DbTransaction transaction(*db);
    for (const QString &position : positions) {
        // Each entry must hold all four fields, because fields.at(3) is read without a size check.
        // Example: "AB12|12|default|<datum>" gives ANR AB12 and ScanID 12. An ANR may contain
        // quotes but not '|', which would shift the fields.
        const QStringList fields = position.split(QLatin1Char('|'));
        db->exec(QStringLiteral("INSERT INTO db03_ArtikelScan (ANR, ScanID, Benutzer, Datum, Status) "
                                "VALUES (?, ?, ?, ?, '0')"),
                 {fields.at(0), fields.at(1).toInt(), fields.at(2), fields.at(3)});
    }
    transaction.commit();
}

qint64 ExportFixture::addExportSettings(const DbValues &values)
{
    DbValues row{
        {QStringLiteral("SetupExport"), QStringLiteral("1")},
        {QStringLiteral("TXT"), QStringLiteral("0")},
        {QStringLiteral("TXT_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
        {QStringLiteral("TXT_Datei"), QStringLiteral("Tarvolo[Datum].txt")},
        {QStringLiteral("TXT_Trennzeichen"), QStringLiteral(";")},
        {QStringLiteral("TXT_Modus"), QStringLiteral("0")},
        {QStringLiteral("TXT_Start"), QStringLiteral("0")},
        {QStringLiteral("TXT_StartFile"), QStringLiteral("C:\\Windows\\notepad.exe")},
        {QStringLiteral("TXT_StartParam"), QStringLiteral("[Verzeichnis][Dateiname]")},
        {QStringLiteral("XLS"), QStringLiteral("0")},
        {QStringLiteral("XLS_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
        {QStringLiteral("XLS_Datei"), QStringLiteral("Tarvolo[Datum].xlsx")},
        {QStringLiteral("XLS_Start"), QStringLiteral("1")},
        {QStringLiteral("XLS_Print"), QStringLiteral("1")},
        {QStringLiteral("XLS_Modus"), QStringLiteral("1")},
        {QStringLiteral("MDB"), QStringLiteral("0")},
        {QStringLiteral("MDB_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
        {QStringLiteral("MDB_Datei"), QStringLiteral("Tarvolo[Datum].mdb")},
        {QStringLiteral("MDB_Modus"), QStringLiteral("0")},
        {QStringLiteral("PRN"), QStringLiteral("0")},
        {QStringLiteral("PRN_Drucker"), QString()},
        {QStringLiteral("PRN_Vorschau"), QStringLiteral("0")},
        {QStringLiteral("XML"), QStringLiteral("1")},
        {QStringLiteral("XML_URL"), QStringLiteral("https://api.quarnholt.example")},
        {QStringLiteral("XML_Parameter"), QStringLiteral("[Login][Data]")},
        {QStringLiteral("XML_Browser"), QStringLiteral("0")},
    };
    // later values replace earlier ones of the same column
    return install.addSettingsRow(row + values);
}

QString ExportFixture::setting(qint64 id, const QString &column) const
{
    // The column name is pasted into the SQL text and is not bound, so it must be a plain column
    // name; only the ID is a bound value.
    return install.db()->scalar(QStringLiteral("SELECT %1 FROM db07_Einstellungen WHERE ID = ?").arg(column), {id});
}

QStringList ExportFixture::logEntries() const
{
    QStringList entries;
    auto db = install.db();
    // Rows come in ID order, which the tests take as the order the entries were written.
    DbRows rows = db->query(QStringLiteral("SELECT * FROM db15_LogfileNubrel ORDER BY ID"));
    while (rows.next()) {
        // Four columns are joined with '|', and the tests read Erfolg from the trailing "|0". A
        // Bemerkung that itself contains '|' would add a field.
        entries << QStringList{rows.text(QStringLiteral("Vorgang")), rows.text(QStringLiteral("VorgangID")),
                               rows.text(QStringLiteral("Bemerkung")), rows.text(QStringLiteral("Erfolg"))}
                       .join(QLatin1Char('|'));
    }
    return entries;
}
