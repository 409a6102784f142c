#include "db/Schema.h"

#include "db/Database.h"
#include "settings/SettingsColumns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

struct Index
{
    QString name;
    QString key; // table (columns or expression)
};

// The positions list sorts every column in the database, each by its own
// index; the batch selector reads by batch number.
QList<Index> indexes()
{
    return {
        {QStringLiteral("idx_db07_Computername"), QStringLiteral("db07_Einstellungen (Computername)")},
        {QStringLiteral("idx_db03_ANR"), QStringLiteral("db03_ArtikelScan (ANR)")},
        {QStringLiteral("idx_db03_ScanID"), QStringLiteral("db03_ArtikelScan (ScanID)")},
        {QStringLiteral("idx_db03_Benutzer"), QStringLiteral("db03_ArtikelScan (Benutzer)")},
        {QStringLiteral("idx_db03_DatumZeit"),
         QStringLiteral("db03_ArtikelScan (%1)").arg(QLatin1String(Schema::DateOrderKey))},
    };
}

QString indexStatement(const Index &index)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2").arg(index.name, index.key);
}

// Barcode files already imported, by the hash of their content; added to
// databases made before it existed when the program starts.
QString importedFilesTable()
{
    return QStringLiteral("CREATE TABLE db10_ImportDateien (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "Hash VARCHAR(64), ScanID INTEGER, Datei VARCHAR(255), Datum VARCHAR(19))");
}

QString importedFilesIndex()
{
    return QStringLiteral("CREATE INDEX idx_db10_Hash ON db10_ImportDateien (Hash)");
}

// Scanner uploads already stored, by what identifies them (device id, count,
// every record's bytes with its time stamp): an upload read again after its
// batch was stored but before the scanner was erased is not stored twice.
// Geloescht is "1" once the device was erased after the upload.
QString importedUploadsTable()
{
    return QStringLiteral("CREATE TABLE db11_ImportUploads (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "Hash VARCHAR(64), Geraet VARCHAR(16), Anzahl INTEGER, ScanID INTEGER, "
                          "Datum VARCHAR(19), Geloescht VARCHAR(1) DEFAULT '0')");
}

QString importedUploadsIndex()
{
    return QStringLiteral("CREATE INDEX idx_db11_Hash ON db11_ImportUploads (Hash)");
}

QString importedUploadsDeviceIndex()
{
    return QStringLiteral("CREATE INDEX idx_db11_Geraet ON db11_ImportUploads (Geraet)");
}

QStringList statements()
{
    QStringList settingsColumns;
    for (const Settings::Column &column : Settings::columns) {
        const QString name = QString::fromLatin1(column.name);
        settingsColumns << (name == QLatin1String("SetupExport")
                                ? QStringLiteral("SetupExport VARCHAR(1) DEFAULT '0'")
                                : name + QStringLiteral(" VARCHAR(5000)"));
    }
    return {
        QStringLiteral("CREATE TABLE db07_Einstellungen (ID INTEGER PRIMARY KEY AUTOINCREMENT, %1)")
            .arg(settingsColumns.join(QStringLiteral(", "))),
        QStringLiteral("CREATE TABLE db03_ArtikelScan (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "ANR VARCHAR(50), ScanID INTEGER, Benutzer VARCHAR(10), "
                       "Datum VARCHAR(19), Status VARCHAR(1))"),
        QStringLiteral("CREATE TABLE db09_tmp_Nummernkreise (ID VARCHAR(10) PRIMARY KEY, "
                       "Wert VARCHAR(20))"),
        importedFilesTable(),
        importedFilesIndex(),
        importedUploadsTable(),
        importedUploadsIndex(),
        importedUploadsDeviceIndex(),
        QStringLiteral("CREATE TABLE db15_LogfileNubrel (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "Datum VARCHAR(19), Vorgang VARCHAR(49), VorgangID VARCHAR(49), "
                       "Erfolg VARCHAR(2), Benutzer VARCHAR(49), Bemerkung VARCHAR(299))"),
        QStringLiteral("CREATE TABLE db20_System (ID VARCHAR(10) PRIMARY KEY, "
                       "CodeSetParam VARCHAR(255), VDB VARCHAR(50), InetErr VARCHAR(19), "
                       "ShopApiUrl VARCHAR(500), ShopWebHost VARCHAR(255), "
                       "ApiLogin VARCHAR(255), ApiPwd VARCHAR(255), ApiSec VARCHAR(255), "
                       "SupportCode VARCHAR(255))"),
    };
}

} // namespace

namespace Schema {

QStringList settingsColumns()
{
    QStringList columns{QStringLiteral("ID")};
    for (const Settings::Column &column : Settings::columns)
        columns << QString::fromLatin1(column.name);
    return columns;
}

void create(DbConnection &db)
{
    DbTransaction transaction(db);
    for (const QString &sql : statements())
        db.exec(sql);
    for (const Index &index : indexes())
        db.exec(indexStatement(index));
    db.insert(QStringLiteral("db09_tmp_Nummernkreise"),
              {{QStringLiteral("ID"), QStringLiteral("1")}, {QStringLiteral("Wert"), QStringLiteral("0")}});
    db.insert(QStringLiteral("db20_System"),
              {{QStringLiteral("ID"), QStringLiteral("1")},
               {QStringLiteral("CodeSetParam"), QStringLiteral("-")},
               {QStringLiteral("VDB"), QString::fromLatin1(DatabaseVersion)},
               {QStringLiteral("InetErr"), QString()},
               {QString::fromLatin1(SystemColumn::ShopApiUrl),
                QStringLiteral("https://api.quarnholt.example/_global/api/send.asp")},
               {QString::fromLatin1(SystemColumn::ShopWebHost), QStringLiteral("www.quarnholt.example")},
               {QString::fromLatin1(SystemColumn::ApiLogin), QStringLiteral("Tk4WqZ9pBn3JvY6hMs1Ex")},
               {QString::fromLatin1(SystemColumn::ApiPassword), QStringLiteral("Jq5tRwe_3Nk8ZsTuLmb_h72K")},
               {QString::fromLatin1(SystemColumn::ApiSecret),
                QStringLiteral("W3pHtNz_kq47RfmsVuEaWoLQjGnCyRbTfZ")},
               {QString::fromLatin1(SystemColumn::SupportCode), QStringLiteral("5130867k")}});
    transaction.commit();
}

int addMissingIndexes(DbConnection &db)
{
    // Looking first keeps an ordinary start from taking the write lock.
    QList<Index> missing;
    for (const Index &index : indexes()) {
        if (!db.exists(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?"),
                       {index.name}))
            missing << index;
    }
    if (missing.isEmpty())
        return 0;
    // All or none: an interrupted run leaves the file as it was and the
    // next start begins again.
    DbTransaction transaction(db);
    for (const Index &index : missing)
        db.exec(indexStatement(index));
    transaction.commit();
    return int(missing.size());
}

void addMissingTables(DbConnection &db)
{
    // Looking first keeps an ordinary start from taking the write lock; each
    // table is made when an earlier version did not have it.
    const auto has = [&db](const char *table) {
        return db.exists(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
                         {QString::fromLatin1(table)});
    };
    const bool files = has("db10_ImportDateien");
    const bool uploads = has("db11_ImportUploads");
    if (files && uploads)
        return;
    DbTransaction transaction(db);
    if (!files) {
        db.exec(importedFilesTable());
        db.exec(importedFilesIndex());
    }
    if (!uploads) {
        db.exec(importedUploadsTable());
        db.exec(importedUploadsIndex());
        db.exec(importedUploadsDeviceIndex());
    }
    transaction.commit();
}

bool createDatabaseFile(const QString &file, QString *error)
{
    if (QFileInfo::exists(file))
        return true;
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString partial = file + QStringLiteral(".new");
    QFile::remove(partial);
    {
        QFile make(partial);
        if (!make.open(QIODevice::WriteOnly)) {
            if (error)
                *error = make.errorString();
            return false;
        }
    }
    try {
        DbConnection db(partial);
        // Readers and a writer of different programs do not block each other.
        if (db.handle().driverName() == QLatin1String("QSQLITE"))
            db.scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        create(db);
    } catch (const DbError &e) {
        QFile::remove(partial);
        if (error)
            *error = e.message();
        return false;
    }
    // Another program may have made the file meanwhile; never overwrite it.
    if (QFileInfo::exists(file) || !QFile::rename(partial, file)) {
        QFile::remove(partial);
        return QFileInfo::exists(file);
    }
    return true;
}

} // namespace Schema
