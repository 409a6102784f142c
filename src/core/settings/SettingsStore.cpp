/*
 * Reads and writes the per-computer rows of db07_Einstellungen through a DbConnection that the
 * caller supplies. Reads take the newest row (highest ID) whose SetupStatus is "1", and
 * firstRecord copies every schema column of it into a SettingsRecord. SaveExport updates only that
 * one row, found by its ID. The toggles, scanner options, port, update-check date, token and basic
 * settings go through updateAllRows and change every row of the computer. The static
 * Settings::columns table decides which columns are export columns, what their defaults are and
 * how SaveExport shortens their values, while SaveToken and SaveBasic run their existence check
 * and their write inside one DbTransaction.
 */
#include "core/settings/SettingsStore.h"

#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/settings/SettingsColumns.h"
#include "core/settings/SystemRecord.h"

#include <QUrl>

namespace {

const QString table = QStringLiteral("db07_Einstellungen");

// Searches Settings::columns in order for an exact name match, so it returns the first column with
// that name, or nullptr when none has it.
const Settings::Column *findColumn(const QString &name)
{
    for (const Settings::Column &column : Settings::columns)
        if (name == QLatin1String(column.name))
            return &column;
    return nullptr;
}

// A column belongs to an export target exactly when its target text is non-empty. Columns with an
// empty target are never listed by ExportColumns, so SaveExport never writes them.
bool isExportColumn(const Settings::Column &column) { return column.target[0] != '\0'; }

bool isPrinterColumn(const QString &name)
{
    return name == QLatin1String("PRN_Drucker") || name == QLatin1String("PRN_Vorschau");
}

// Blanks only: a tab or line break at either end is part of the value.
QString trimBlanks(const QString &text)
{
    // Strips only the space character. For "  a\t " start stops at 2 and end stops at 4 (the tab),
    // which gives "a\t".
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

// The text an export column is stored as.
QString storedForm(const Settings::Column &column, const QString &value)
{
    // Text columns keep their inner characters and any edge characters other than spaces, then are
    // cut to maxLength: "  abcdefg " with maxLength 5 gives "abcde". Every other kind drops all
    // edge whitespace and keeps one character, so " 1 " gives "1" and "" stays "".
    if (column.kind == Settings::Kind::Text)
        return trimBlanks(value).left(column.maxLength);
    return value.trimmed().left(1);
}

// Reads only the first row, which the callers' ORDER BY ID DESC makes the newest. Only the columns
// of Schema::settingsColumns are copied, so any other column that SELECT * returns is dropped.
// Gives nullopt when the query matched nothing.
std::optional<SettingsRecord> firstRecord(DbRows &rows)
{
    if (!rows.next())
        return std::nullopt;
    SettingsRecord record;
    for (const QString &column : Schema::settingsColumns())
        record.set(column, rows.text(column));
    return record;
}

// Updates COLUMNS with VALUES in every row of COMPUTER. The column names
// come from the fixed table; the values are bound.
void updateAllRows(DbConnection &db, const QString &computer, const DbValues &values)
{
    // Assignments and bound values are built in the same order so that each ? lines up, and the
    // computer goes last for the WHERE placeholder. For {{"TXT", "1"}} this runs "UPDATE
    // db07_Einstellungen SET TXT = ? WHERE Computername = ?" with ("1", computer).
    QStringList assignments;
    QVariantList bound;
    for (const auto &[column, value] : values) {
        assignments << column + QStringLiteral(" = ?");
        bound << value;
    }
    bound << computer;
    db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE Computername = ?")
                .arg(table, assignments.join(QStringLiteral(", "))),
            bound);
}

// The comparison is exact and case-sensitive, so "txt" does not match "TXT".
bool oneOf(const QString &column, std::initializer_list<const char *> allowed)
{
    for (const char *name : allowed)
        if (column == QLatin1String(name))
            return true;
    return false;
}

} // namespace

namespace Settings {

// Only the text "1", after trimming whitespace, counts as on. "0", "", "true" and "01" all read as
// off.
bool flagOn(const QString &text) { return text.trimmed() == QLatin1String("1"); }

} // namespace Settings

std::optional<int> SettingsRecord::port() const
{
    bool numeric = false;
    // Accepts only a whole number from 1 to 16 after trimming: " 3" gives 3, while "0", "17", ""
    // and "COM3" give nothing.
    const int port = (*this)["COMport"].trimmed().toInt(&numeric);
    if (!numeric || port < 1 || port > 16)
        return std::nullopt;
    return port;
}

QStringList SettingsRecord::columns() const
{
    // Names come out in schema order, not in the order they were set. A name that the schema does
    // not list is never returned, even when the record holds it.
    QStringList held;
    for (const QString &column : Schema::settingsColumns())
        if (m_values.contains(column))
            held << column;
    return held;
}

namespace SettingsStore {

// WHERE 1 = 2 matches nothing, so the count is always 0 and is thrown away. Only whether the query
// can run at all matters here.
void Probe(DbConnection &db) { db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 1 = 2").arg(table)); }

std::optional<SettingsRecord> Load(DbConnection &db, const QString &computer)
{
    // Sorts the newest set-up row first; firstRecord keeps only that one.
    DbRows rows = db.query(
        QStringLiteral("SELECT * FROM %1 WHERE Computername = ? AND SetupStatus = '1' ORDER BY ID DESC").arg(table),
        {computer});
    return firstRecord(rows);
}

std::optional<SettingsRecord> LoadSavedExport(DbConnection &db, const QString &computer)
{
    // Uses the same newest-row rule, limited to rows whose export settings were saved. A set-up
    // row whose SetupExport is not "1" gives nothing here, even though Load finds it.
    DbRows rows = db.query(QStringLiteral("SELECT * FROM %1 WHERE Computername = ? AND SetupStatus = '1' AND "
                                          "SetupExport = '1' ORDER BY ID DESC")
                               .arg(table),
                           {computer});
    return firstRecord(rows);
}

bool HasAnyRow(DbConnection &db, const QString &computer)
{
    return db.exists(QStringLiteral("SELECT ID FROM %1 WHERE Computername = ?").arg(table), {computer});
}

std::optional<bool> InternetFix(DbConnection &db, const QString &computer)
{
    // There is no SetupStatus filter and no ORDER BY, so the row read is whichever one the
    // database returns first.
    DbRows rows = db.query(QStringLiteral("SELECT InternetFix FROM %1 WHERE Computername = ?").arg(table),
                           {computer});
    if (!rows.next())
        return std::nullopt;
    return Settings::flagOn(rows.text(QStringLiteral("InternetFix")));
}

QStringList ExportColumns(const QString &target)
{
    QStringList names;
    for (const Settings::Column &column : Settings::columns) {
        if (!isExportColumn(column))
            continue;
        // An empty target matches every export column. Any other text must equal a column's target
        // exactly, so an unknown target yields an empty list.
        if (target.isEmpty() ? true : target == QLatin1String(column.target))
            names << QString::fromLatin1(column.name);
    }
    return names;
}

void ResetExport(SettingsRecord &record, const QString &target, const ExportDefaultSources &sources)
{
    for (const QString &name : ExportColumns(target)) {
        const Settings::Column &column = *findColumn(name);
        // Fixed columns take their defaultText decoded as UTF-8, and the printer and shop columns
        // take the caller's sources. None leaves whatever value the record already holds.
        switch (column.from) {
        case Settings::Default::Fixed:
            record.set(name, QString::fromUtf8(column.defaultText));
            break;
        case Settings::Default::SystemPrinter:
            record.set(name, sources.systemPrinter);
            break;
        case Settings::Default::ShopAddress:
            record.set(name, sources.shopAddress);
            break;
        case Settings::Default::None:
            break;
        }
    }
}

SettingsRecord ExportDefaults(const QString &target, const ExportDefaultSources &sources)
{
    // Because it starts from an empty record, the result holds only those TARGET columns whose
    // default is not None.
    SettingsRecord record;
    ResetExport(record, target, sources);
    return record;
}

QString ShopAddress(const QString &shopApiUrl)
{
    // Only the host survives: the scheme, port, path and query are dropped and the scheme is
    // always https. Text that parses to no host, such as "" or a bare path, gives "".
    const QString host = QUrl(shopApiUrl).host();
    return host.isEmpty() ? QString() : QStringLiteral("https://") + host;
}

QString ShopAddress(DbConnection &db)
{
    // Reads the system record on the caller's connection instead of opening another one.
    return ShopAddress(SystemRecord(db).shopApiUrl());
}

bool SaveExport(DbConnection &db, const QString &computer, const SettingsRecord &values, bool keepPrinter)
{
    // Looks up the ID of the newest set-up row; only that row is updated below, unlike the
    // toggles, which change every row of the computer. An empty result means there is no such row.
    const QString id = db.scalar(
        QStringLiteral("SELECT ID FROM %1 WHERE Computername = ? AND SetupStatus = '1' ORDER BY ID DESC").arg(table),
        {computer});
    if (id.isEmpty())
        return false;

    QStringList assignments;
    QVariantList bound;
    // Walks the export columns of all targets. Columns that VALUES does not hold are left
    // untouched, so a partial record stores only what it carries. With keepPrinter the two printer
    // columns are skipped even when VALUES holds them.
    for (const QString &name : ExportColumns()) {
        if (!values.contains(name) || (keepPrinter && isPrinterColumn(name)))
            continue;
        assignments << name + QStringLiteral(" = ?");
        bound << storedForm(*findColumn(name), values.value(name));
    }
    // SetupExport is always set, so even a VALUES with no export column still marks the row saved,
    // and LoadSavedExport finds the row from then on.
    assignments << QStringLiteral("SetupExport = ?");
    // The "1" belongs to SetupExport and the id belongs to the final WHERE placeholder, matching
    // the order of the ? marks.
    bound << QStringLiteral("1") << id;
    db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(table, assignments.join(QStringLiteral(", "))),
            bound);
    return true;
}

bool SaveExportToggle(DbConnection &db, const QString &computer, const QString &column, bool on)
{
    // The column name goes into the SQL text rather than into a bound value, so only these five
    // names get through.
    if (!oneOf(column, {"TXT", "XLS", "MDB", "PRN", "XML"}))
        return false;
    updateAllRows(db, computer, {{column, DbText::flag(on)}});
    return true;
}

bool SaveScannerOption(DbConnection &db, const QString &computer, const QString &column, bool on,
                       const QDateTime &now)
{
    // As with the export toggles, only these two names can reach the SQL text.
    if (!oneOf(column, {"ScanReadDelAfter", "ScanReadCloseAfter"}))
        return false;
    // Stamps Datum together with the box in every row of the computer.
    updateAllRows(db, computer, {{column, DbText::flag(on)}, {QStringLiteral("Datum"), DbText::fromDateTime(now)}});
    return true;
}

void SavePort(DbConnection &db, const QString &computer, int port, const QDateTime &now)
{
    // Stores the number as given; SettingsRecord::port later reads back only 1 to 16 as a port.
    updateAllRows(db, computer,
                  {{QStringLiteral("Datum"), DbText::fromDateTime(now)}, {QStringLiteral("COMport"), QString::number(port)}});
}

void SaveNextUpdateCheck(DbConnection &db, const QString &computer, const QDateTime &next)
{
    updateAllRows(db, computer, {{QStringLiteral("CheckUpdatesNext"), DbText::fromDateTime(next)}});
}

bool UpdateCheckDue(const SettingsRecord &record, const QDateTime &now)
{
    // Unreadable or empty text gives an invalid time, and then the check is never due.
    const QDateTime next = DbText::toDateTime(record["CheckUpdatesNext"]);
    // Only calendar days count. With next set to day D at 23:00, the check is due at 00:05 on day
    // D+1 (daysTo gives 1) but not at 23:59 on day D (daysTo gives 0).
    return record.flag("CheckUpdates") && next.isValid() && next.date().daysTo(now.date()) > 0;
}

bool SaveToken(DbConnection &db, const QString &computer, const QString &storedToken, const QString &knr)
{
    // The existence check and the update share one transaction; the early return leaves without
    // calling commit.
    DbTransaction transaction(db);
    if (!HasAnyRow(db, computer))
        return false;
    // Every row of the computer, not only those already set up: a row still
    // waiting for its first save gets the token too, and that save keeps it.
    updateAllRows(db, computer, {{QStringLiteral("XML_Graphity"), storedToken}, {QStringLiteral("KNR"), knr}});
    transaction.commit();
    return true;
}

std::optional<BasicSettings> LoadBasic(DbConnection &db, const QString &computer)
{
    const std::optional<SettingsRecord> record = Load(db, computer);
    if (!record)
        return std::nullopt;
    return BasicSettings::fromRecord(*record);
}

Saved SaveBasic(DbConnection &db, const QString &computer, const BasicSettings &settings, const QDateTime &now,
                const QString &xmlGraphity, const QString &knr)
{
    // One stamp serves both Datum and SetupDatum, so the two columns hold the same time.
    const QString stamp = DbText::fromDateTime(now);
    // portIndex counts from 0 and the column counts from 1: index 0 is stored as "1" (COM1).
    const QString port = QString::number(settings.portIndex + 1);
    // The column holds the opposite of the preview choice: preview on stores "0" and preview off
    // stores "1".
    const QString preview = settings.preview ? QStringLiteral("0") : QStringLiteral("1");
    // KTypus is "P" for a private shop and "F" otherwise.
    const QString type = settings.privateShop ? QStringLiteral("P") : QStringLiteral("F");

    DbTransaction transaction(db);
    Saved saved;
    // Any row counts, set up or not. The update sets SetupStatus "1" on all of the computer's
    // rows, so Load finds the computer afterwards.
    if (HasAnyRow(db, computer)) {
        updateAllRows(db, computer,
                      {{QStringLiteral("PRN_Drucker"), settings.printer},
                       {QStringLiteral("Datum"), stamp},
                       {QStringLiteral("COMport"), port},
                       {QStringLiteral("PRN_Vorschau"), preview},
                       {QStringLiteral("SetupStatus"), QStringLiteral("1")},
                       {QStringLiteral("SetupDatum"), stamp},
                       {QStringLiteral("KLogin"), settings.login},
                       {QStringLiteral("KTypus"), type},
                       {QStringLiteral("KName"), settings.name},
                       {QStringLiteral("CheckUpdates"), DbText::flag(settings.checkUpdates)},
                       {QStringLiteral("InternetFix"), DbText::flag(settings.internetFix)}});
        saved = Saved::Updated;
    } else {
        // Beyond the shared fields, the first row also gets the computer name, both scanner boxes
        // set to "1", the next update check seven days after NOW, the token, the customer number,
        // and the login passed through BasicSettings::FirstLogin.
        db.insert(table, {{QStringLiteral("Computername"), computer},
                          {QStringLiteral("PRN_Drucker"), settings.printer},
                          {QStringLiteral("Datum"), stamp},
                          {QStringLiteral("COMport"), port},
                          {QStringLiteral("PRN_Vorschau"), preview},
                          {QStringLiteral("SetupStatus"), QStringLiteral("1")},
                          {QStringLiteral("SetupDatum"), stamp},
                          {QStringLiteral("ScanReadDelAfter"), QStringLiteral("1")},
                          {QStringLiteral("ScanReadCloseAfter"), QStringLiteral("1")},
                          {QStringLiteral("KLogin"), BasicSettings::FirstLogin(settings.login)},
                          {QStringLiteral("KTypus"), type},
                          {QStringLiteral("KName"), settings.name},
                          {QStringLiteral("CheckUpdates"), DbText::flag(settings.checkUpdates)},
                          {QStringLiteral("CheckUpdatesNext"), DbText::fromDateTime(now.addDays(7))},
                          {QStringLiteral("InternetFix"), DbText::flag(settings.internetFix)},
                          {QStringLiteral("XML_Graphity"), xmlGraphity},
                          {QStringLiteral("KNR"), knr}});
        saved = Saved::Inserted;
    }
    // The commit covers the check and whichever of the two writes was chosen.
    transaction.commit();
    return saved;
}

qint64 AddRow(DbConnection &db, const SettingsRecord &values)
{
    DbValues row;
    // Uses columns(), so the row follows schema order and a name outside the schema is not
    // written.
    for (const QString &column : values.columns())
        row.append({column, values.value(column)});
    return db.insert(table, row);
}

} // namespace SettingsStore
