#pragma once

#include "core/app/Failure.h"

#include <QString>

class DbConnection;

namespace Schema {

// Version of the database layout, stored as VDB in the system record.
inline constexpr const char *DatabaseVersion = "1.0.0";

// The marker in CodeSetParam that switches foreign-barcode mode on at start.
inline constexpr const char *ForeignBarcodeMarker = "mT3vqWxB";

// Settings of the system record beside CodeSetParam, VDB and InetErr. The web
// shop endpoint, the host of the order import page, the API credentials and
// the support access code are kept here, never in the code.
namespace SystemColumn {
inline constexpr const char *ShopApiUrl = "ShopApiUrl";
inline constexpr const char *ShopWebHost = "ShopWebHost";
inline constexpr const char *ApiLogin = "ApiLogin";
inline constexpr const char *ApiPassword = "ApiPwd";
inline constexpr const char *ApiSecret = "ApiSec";
inline constexpr const char *SupportCode = "SupportCode";
} // namespace SystemColumn

// The time order of a Datum text "dd.MM.yyyy HH:mm:ss": its pieces read as
// yyyyMMddHHmmss. Indexed, so a listing sorted by it with exactly this
// expression reads in order instead of sorting every position.
inline constexpr const char *DateOrderKey =
    "(substr(Datum,7,4) || substr(Datum,4,2) || substr(Datum,1,2)"
    " || substr(Datum,12,2) || substr(Datum,15,2) || substr(Datum,18,2))";

// Creates every table, index and seed row in an empty database.
void create(DbConnection &db);

// Adds the indexes a database made by an earlier version lacks; what is
// stored stays as it is. Returns the number of indexes made. Throws DbError.
int addMissingIndexes(DbConnection &db);

// Adds the tables that later versions brought to a database made by an
// earlier one; the existing tables keep their columns. Throws DbError.
void addMissingTables(DbConnection &db);

// Creates FILE with the schema unless it exists; the failure's cause says why
// the file could not be made.
[[nodiscard]] Outcome createDatabaseFile(const QString &file);

// What setting up a server database did.
struct ServerSetup
{
    bool created = false;  // the schema was made now
    QString version;       // the schema version the database holds
    int indexesAdded = 0;  // indexes an earlier version lacked
};

// Throws DbError (German) unless the server database holds the schema this
// program knows: every table of the first version and the version
// DatabaseVersion in the system record. The program and tarvolo-initdb give
// the same message; neither changes a database of another version.
void checkKnown(DbConnection &db);

// Throws DbError naming every right on the tables that the login on the
// server lacks: it must be allowed all the program does, not some of it.
void checkRights(DbConnection &db);

// Makes the schema and seed rows in a server database that has none, and adds
// to one that has it what an earlier version of the program lacked. Never
// drops or overwrites anything. Throws DbError (German) when the database
// holds only part of the tables or a schema of another version.
ServerSetup setUpServer(DbConnection &db);

// The tables of the schema in the order a copy fills them.
QStringList tableNames();

// Columns of db07_Einstellungen in table order, ID first (settings/SettingsColumns.h).
QStringList settingsColumns();

} // namespace Schema
