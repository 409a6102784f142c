#pragma once

// Reads an existing Jet 4 database file (Access 2000–2003 ".mdb") and
// changes the rows of one plain table: appends rows and empties the table.
// Keeps the row counts, the table's usage maps, the page free-space figures
// and the database's free-page map consistent. Tables with indexes,
// AutoNumber or long-value (Memo/OLE) columns are refused: their upkeep lies
// beyond this writer.
//
// The file itself is never written in place: commit() writes the whole new
// state into a copy beside the target and renames it over the old file, so a
// full disk or a killed program leaves the earlier file as it was. A file
// whose page maps or row counts do not add up is refused when it is opened.

#include "core/export/jet/JetFormat.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>

namespace jet {

class UsageMap;

class JetDatabase
{
public:
    // Opens PATH for reading and checks it; throws JetError (NotJet4 when it
    // is no Jet 4 database file, Corrupt when its page maps or row counts are
    // damaged, Io when it cannot be read).
    explicit JetDatabase(const QString &path);
    ~JetDatabase();
    JetDatabase(const JetDatabase &) = delete;
    JetDatabase &operator=(const JetDatabase &) = delete;

    // Names of the user tables.
    QStringList tableNames();
    bool hasTable(const QString &name);
    // The row count the table definition holds.
    quint32 rowCount(const QString &table);

    // Appends ROWS; each row gives one text per entry of COLUMNS (matched by
    // name, case-insensitive); the table's other columns stay NULL. Throws
    // JetError (NoTable, Unsupported for tables this writer cannot keep up).
    void appendRows(const QString &table, const QStringList &columns, const QList<QStringList> &rows);
    // Removes every row of the table; its pages stay with it for later rows.
    void deleteAllRows(const QString &table);

    // Writes the database with its changes to the file it was opened from,
    // or to TARGET: all or nothing, through a copy renamed over the target.
    // Nothing reaches any file before. Throws JetError (Io, with the cause).
    void commit();
    void commitTo(const QString &target);

private:
    struct Table;
    struct CatalogEntry
    {
        QString name;
        quint32 page;
    };

    QByteArray &page(quint32 number); // read (and cached)
    QByteArray &pageForWrite(quint32 number);
    quint32 appendPage(const QByteArray &content);
    QByteArray rowBytes(quint32 pageNumber, int row, int depth = 0);
    QList<CatalogEntry> catalog();
    Table openTable(const QString &name, bool forWriting);
    std::unique_ptr<UsageMap> openMap(quint32 pointer, bool outsideIsSet);
    void markPageUsed(quint32 number);
    void checkIntact();

    QString m_path;
    QFile m_file;
    quint32 m_pageCount = 0;
    quint32 m_storedPages = 0; // pages in the file as read; later ones are new
    QHash<quint32, QByteArray> m_pages;
    QSet<quint32> m_dirty;
    std::unique_ptr<UsageMap> m_freePages; // page 1 row 0: set bit = free page

    friend class UsageMap;
};

} // namespace jet
