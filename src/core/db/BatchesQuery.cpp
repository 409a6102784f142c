/*
 * Reads the batch selector's entries from db03_ArtikelScan, each call through OnDatabase on its
 * own connection to the target. below() pages down the batch numbers: a recursive statement finds
 * the next numbers, then one grouped statement over their range gives the entries. above() and
 * withoutNumber() share its columns and order for the numbers above a given one and for rows
 * without a number.
 */
#include "core/db/BatchesQuery.h"

#include "core/db/Database.h"

namespace {

const char *const groupColumns =
    "SELECT ScanID, Benutzer, substr(Datum,1,10) AS DatumA, COUNT(*) AS anzahl FROM db03_ArtikelScan ";
// Within a batch the latest day comes first (the day read as year, month, day).
const char *const groupTail = " GROUP BY ScanID, Benutzer, substr(Datum,1,10)"
                              " ORDER BY ScanID DESC, substr(substr(Datum,1,10),7,4) DESC,"
                              " substr(substr(Datum,1,10),4,2) DESC, substr(Datum,1,10) DESC, Benutzer";

// A null ScanID reads as an empty text, so the entry's text starts with "  |  "; the number is
// turned into a qint64 so that every entry keeps the same type as item data.
BatchesQuery::Entry entry(DbRows &rows)
{
    const QVariant batch = rows.isNull(QStringLiteral("ScanID")) ? QVariant() : rows.value(QStringLiteral("ScanID"));
    return {rows.text(QStringLiteral("ScanID")) + QStringLiteral("  |  ") + rows.text(QStringLiteral("DatumA"))
               + QStringLiteral("  |  ") + rows.text(QStringLiteral("Benutzer")) + QStringLiteral("  |  ")
               + rows.text(QStringLiteral("anzahl")) + QStringLiteral(" Pos."),
            batch.isNull() ? QVariant() : QVariant(batch.toLongLong())};
}

} // namespace

Result<BatchesQuery::Part> BatchesQuery::below(const QVariant &below, int batches) const
{
    return OnDatabase(m_target, [&](DbConnection &db) {
        Part part;
        // The next batch numbers downwards, each the largest below the one
        // before: one step down the index per batch (the server would group
        // every position to find a few numbers), then all entries of exactly
        // those batches.
        const bool first = below.isNull();
        // The anchor row takes the largest number (below BELOW when given) and each further row
        // the largest below the one before, until n reaches BATCHES or no lower number is left; a
        // final NULL row from MAX over nothing is dropped by the outer WHERE. Example: numbers 12,
        // 9, 7, 4 and BATCHES 3 give 12, 9, 7.
        DbRows numbers = db.query(
            QStringLiteral("WITH RECURSIVE b (ScanID, n) AS (SELECT MAX(ScanID), 1 FROM db03_ArtikelScan")
                + (first ? QString() : QStringLiteral(" WHERE ScanID < ?"))
                + QStringLiteral(" UNION ALL SELECT (SELECT MAX(o.ScanID) FROM db03_ArtikelScan o "
                                 "WHERE o.ScanID < b.ScanID), n + 1 FROM b WHERE b.ScanID IS NOT NULL AND n < ?) "
                                 "SELECT ScanID FROM b WHERE ScanID IS NOT NULL ORDER BY ScanID DESC"),
            first ? QVariantList{batches} : QVariantList{below, batches});
        // The rows come in descending order, so the first is the highest and the last one read
        // ends as the lowest.
        QVariant highest;
        int count = 0;
        while (numbers.next()) {
            const QVariant number = numbers.value(QStringLiteral("ScanID"));
            if (!count)
                highest = number;
            part.lowest = number;
            ++count;
        }
        // A full part cannot tell whether numbers are left: with exactly 12, 9, 7 and BATCHES 3,
        // last stays false, and the next call (below 7) finds nothing, sets last and leaves lowest
        // null.
        part.last = count < batches;
        if (count) {
            // The numbers found are consecutive existing ones, so the range from lowest to highest
            // holds exactly those batches and no others.
            DbRows groups =
                db.query(QString::fromLatin1(groupColumns) + QStringLiteral("WHERE ScanID >= ? AND ScanID <= ?")
                             + QString::fromLatin1(groupTail),
                         {part.lowest, highest});
            while (groups.next())
                part.entries << entry(groups);
        }
        return part;
    });
}

Result<QList<BatchesQuery::Entry>> BatchesQuery::above(const QVariant &highest) const
{
    return OnDatabase(m_target, [&highest](DbConnection &db) {
        QList<Entry> entries;
        DbRows groups = db.query(QString::fromLatin1(groupColumns) + QStringLiteral("WHERE ScanID > ?")
                                     + QString::fromLatin1(groupTail),
                                 {highest});
        while (groups.next())
            entries << entry(groups);
        return entries;
    });
}

Result<QList<BatchesQuery::Entry>> BatchesQuery::withoutNumber() const
{
    return OnDatabase(m_target, [](DbConnection &db) {
        QList<Entry> entries;
        // A NULL ScanID matches no comparison with a bound value, so these rows are never among
        // those below() or above() return and need this statement of their own.
        DbRows rest = db.query(QString::fromLatin1(groupColumns) + QStringLiteral("WHERE ScanID IS NULL")
                               + QString::fromLatin1(groupTail));
        while (rest.next())
            entries << entry(rest);
        return entries;
    });
}
