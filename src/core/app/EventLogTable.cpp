/*
 * Reads, counts and deletes rows of db15_LogfileNubrel. Each public call runs its static helper
 * through OnDatabase on a fresh connection to the stored target. Callers get clearing() first to
 * show what would go, then pass that Clearing to clear().
 */
#include "core/app/EventLogTable.h"

#include "core/db/Database.h"

#include <utility>

EventLogTable::EventLogTable(QString target) : m_target(std::move(target)) {}

Result<QList<EventLogTable::Entry>> EventLogTable::entries() const
{
    return OnDatabase(m_target, [](DbConnection &db) { return entriesOf(db); });
}

QList<EventLogTable::Entry> EventLogTable::entriesOf(DbConnection &db)
{
    // Descending ID puts the newest entry first. Columns are read by name, so their order in the
    // table does not matter.
    DbRows rows = db.query(QStringLiteral("SELECT * FROM db15_LogfileNubrel ORDER BY ID DESC"));
    QList<Entry> entries;
    while (rows.next())
        entries.append({rows.text(QStringLiteral("ID")), rows.text(QStringLiteral("Datum")),
                        rows.text(QStringLiteral("Vorgang")), rows.text(QStringLiteral("VorgangID")),
                        rows.text(QStringLiteral("Erfolg")), rows.text(QStringLiteral("Bemerkung")),
                        rows.text(QStringLiteral("Benutzer"))});
    return entries;
}

Result<EventLogTable::Clearing> EventLogTable::clearing(const QString &computer) const
{
    return OnDatabase(m_target, [&computer](DbConnection &db) { return clearingOf(db, computer); });
}

EventLogTable::Clearing EventLogTable::clearingOf(DbConnection &db, const QString &computer)
{
    Clearing clearing;
    // every computer writes to a server's log: only this one's entries go
    clearing.shared = db.engine() == DbConnection::Engine::PostgreSQL;
    if (clearing.shared) {
        clearing.computer = computer;
        clearing.entries =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM db15_LogfileNubrel WHERE VorgangID = ?"), {computer})
                .toInt();
    } else {
        // On the local file every row counts, whatever computer wrote it.
        clearing.entries = db.scalar(QStringLiteral("SELECT COUNT(*) FROM db15_LogfileNubrel")).toInt();
    }
    return clearing;
}

Outcome EventLogTable::clear(const Clearing &clearing) const
{
    // The count in CLEARING is not checked again; rows added since clearing() that match it are
    // deleted too.
    return OnDatabase(m_target, [&clearing](DbConnection &db) {
        if (clearing.shared)
            db.exec(QStringLiteral("DELETE FROM db15_LogfileNubrel WHERE VorgangID = ?"), {clearing.computer});
        else
            db.exec(QStringLiteral("DELETE FROM db15_LogfileNubrel"));
    });
}
