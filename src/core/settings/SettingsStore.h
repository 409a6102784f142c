#pragma once

#include "core/settings/BasicSettings.h"
#include "core/settings/SettingsRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class DbConnection;

// The one reader and writer of the settings table. A computer's settings
// record is its newest row (highest ID) whose SetupStatus is "1"; the
// updates that follow a user's click change every row of the computer.
// Every function throws DbError when the database fails.
namespace SettingsStore {

// Event log remarks that name the table: the export settings found no
// settings record to store into; the export run found none to read.
inline constexpr const char *NoRecordToStoreRemark = "db07_Einstellungen Computer nicht gefunden [err-K001]";
inline constexpr const char *NoRecordToReadRemark = "DB db07_Einstellungen schlug fehl [err-K004]: ";

// Fails (DbError) when the file cannot answer a query on the settings table:
// the start-up's proof that the main database is the program's.
void Probe(DbConnection &db);

// The settings record of COMPUTER, every column; nothing without one.
std::optional<SettingsRecord> Load(DbConnection &db, const QString &computer);
// The settings record of COMPUTER once the export settings were saved
// for it (SetupExport "1"); nothing before.
std::optional<SettingsRecord> LoadSavedExport(DbConnection &db, const QString &computer);
// Whether COMPUTER has any row, whatever its setup status.
bool HasAnyRow(DbConnection &db, const QString &computer);
// InternetFix of the first row of COMPUTER in the table, whatever its setup
// status; nothing when the computer has no row.
std::optional<bool> InternetFix(DbConnection &db, const QString &computer);

// --- export settings -------------------------------------------------------

// What the defaults depend on besides the table.
struct ExportDefaultSources
{
    QString systemPrinter; // the system's default printer; "" for none
    QString shopAddress;   // ShopAddress()
};

// The export columns of TARGET ("TXT", "XLS", "MDB", "PRN", "XML") in
// table order; of all five without a target; none for any other text.
QStringList ExportColumns(const QString &target = QString());
// Puts the defaults of TARGET's columns (all five targets without one) into
// RECORD; every other column stays as it is.
void ResetExport(SettingsRecord &record, const QString &target, const ExportDefaultSources &sources);
// A record holding only the defaults of TARGET's columns (all five without one).
SettingsRecord ExportDefaults(const QString &target, const ExportDefaultSources &sources);
// The default shop interface address: "https://" and the host of SHOPAPIURL;
// "" when that names no host.
QString ShopAddress(const QString &shopApiUrl);
// The same from the system record.
QString ShopAddress(DbConnection &db);

// Stores the export columns that VALUES holds into the settings record of
// COMPUTER and marks it saved (SetupExport "1"). Texts are trimmed of blanks
// (a tab stays) and cut to their column's length, flags and codes to their
// first character. With KEEPPRINTER, PRN_Drucker and PRN_Vorschau stay as
// they are. False, storing nothing, when the computer has no settings record.
bool SaveExport(DbConnection &db, const QString &computer, const SettingsRecord &values, bool keepPrinter);

// Stores one of the main window's five export boxes ("TXT", "XLS", "MDB",
// "PRN", "XML") in every row of COMPUTER. Any other column is refused (false).
bool SaveExportToggle(DbConnection &db, const QString &computer, const QString &column, bool on);

// --- scanner and update check ------------------------------------------------

// Stores one of the main window's two scanner boxes ("ScanReadDelAfter",
// "ScanReadCloseAfter") with the time NOW in every row of COMPUTER. Any
// other column is refused (false).
bool SaveScannerOption(DbConnection &db, const QString &computer, const QString &column, bool on,
                       const QDateTime &now);
// Stores the chosen port (1 = COM1) with the time NOW in every row of COMPUTER.
void SavePort(DbConnection &db, const QString &computer, int port, const QDateTime &now);
// Stores when the next automatic update check is due, in every row of COMPUTER.
void SaveNextUpdateCheck(DbConnection &db, const QString &computer, const QDateTime &next);
// Whether the automatic update check is due at NOW: on, and the day stored
// for the next check lies before NOW's day.
bool UpdateCheckDue(const SettingsRecord &record, const QDateTime &now);

// --- shop login and basic settings -------------------------------------------

// Stores the shop token as it is to be stored (letter-rotated) and the
// customer number in every row of COMPUTER, set up or not. False, storing
// nothing, when the computer has no row.
bool SaveToken(DbConnection &db, const QString &computer, const QString &storedToken, const QString &knr);

// The basic settings of COMPUTER's settings record; nothing without one.
std::optional<BasicSettings> LoadBasic(DbConnection &db, const QString &computer);

enum class Saved { Updated, Inserted };

// Stores SETTINGS for COMPUTER at time NOW. When the computer has any row
// (whatever its setup status) every one of its rows is updated; the token,
// the customer number, the scanner boxes and the next update check are left
// alone. Otherwise its first record is inserted with the scanner boxes on,
// the next update check a week on, XML_GRAPHITY (the token as it is to be
// stored) and KNR. Text values are stored exactly as given.
Saved SaveBasic(DbConnection &db, const QString &computer, const BasicSettings &settings, const QDateTime &now,
                const QString &xmlGraphity, const QString &knr);

// Adds a row holding exactly the columns of VALUES (set-up tools and
// measurements that need a computer's record); returns its ID.
qint64 AddRow(DbConnection &db, const SettingsRecord &values);

} // namespace SettingsStore
