/*
 * Copies every schema table from one connection into another inside a single transaction on the
 * target. copyAll first checks each table present on both sides. Rows already on the target stop
 * the copy with one error that lists them all; the exception is the seed row with key "1" in the
 * two text-keyed tables. It then copies table by table through copyTable, which batches rows into
 * multi-row INSERTs and then resets the serial sequence. label gives the German table names used
 * in those messages.
 */
#include "core/db/DatabaseCopy.h"

#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/settings/SystemRecord.h"

#include <QStringList>

namespace {

// Rows per INSERT: a few round trips to the server instead of one per row.
constexpr int RowsPerStatement = 200;

// Tables whose key is a text the program chooses ("1"): the server's seed
// row is replaced, not added to.
bool keyedByText(const QString &table)
{
    return table == QLatin1String("db09_tmp_Nummernkreise") || table == QLatin1String("db20_System");
}

// Returns the number of rows read from FROM; a table FROM lacks counts as 0.
qint64 copyTable(DbConnection &from, DbConnection &to, const QString &table)
{
    if (!from.hasTable(table))
        return 0;
    if (keyedByText(table))
        to.exec(QStringLiteral("DELETE FROM %1").arg(table));
    DbRows rows = from.query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
    QList<int> fields;
    QStringList columns;
    for (int i = 0; i < rows.columnCount(); ++i) {
        fields << i;
        columns << rows.columnName(i);
    }
    // One placeholder group per row, e.g. three columns give "(?,?,?)".
    const QString row = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
                        + QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QLatin1Char(',')));

    qint64 copied = 0;
    QVariantList values;
    int pending = 0;
    const auto flush = [&] {
        if (pending == 0)
            return;
        // With 450 rows this sends statements of 200, 200 and 50 row groups, each with its values
        // in column order.
        QStringList marks(pending, row);
        to.exec(head + marks.join(QLatin1Char(',')), values);
        values.clear();
        pending = 0;
    };
    while (rows.next()) {
        for (const int i : fields)
            values << rows.value(i);
        ++copied;
        if (++pending == RowsPerStatement)
            flush();
    }
    // Sends the last partial batch, which the loop leaves pending.
    flush();
    // The server numbers the next row after the highest key copied.
    if (!keyedByText(table))
        to.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(lower(?), 'id'), "
                                 "COALESCE(MAX(ID), 0) + 1, false) FROM %1").arg(table),
                  {table});
    return copied;
}

} // namespace

namespace DatabaseCopy {

QString label(const QString &table)
{
    if (table == QLatin1String("db03_ArtikelScan"))
        return QStringLiteral("Positionen");
    if (table == QLatin1String("db07_Einstellungen"))
        return QStringLiteral("Einstellungen");
    if (table == QLatin1String("db15_LogfileNubrel"))
        return QStringLiteral("Protokolleinträge");
    if (table == QLatin1String("db09_tmp_Nummernkreise"))
        return QStringLiteral("Nummernkreis");
    if (table == QLatin1String("db20_System"))
        return QStringLiteral("Systemdatensatz");
    if (table == QLatin1String("db10_ImportDateien"))
        return QStringLiteral("eingelesene Dateien");
    // Any table not named above falls to this label.
    return QStringLiteral("Scanner-Übertragungen");
}

Counts copyAll(DbConnection &from, DbConnection &to, Replaced *replaced)
{
    // Everything below runs in this transaction; it is committed only after the last table is
    // copied.
    DbTransaction transaction(to);
    // Only into an empty database: rows of the server would mix with the
    // copied ones (twice the settings, the log of two installations). The
    // seed rows that tarvolo-initdb made are replaced, and named.
    QStringList held;
    Replaced seeds;
    // The loop finishes before throwing, so the message names every table that holds rows.
    for (const QString &table : Schema::tableNames()) {
        if (!from.hasTable(table) || !to.hasTable(table))
            continue;
        if (keyedByText(table)) {
            // In a text-keyed table only rows other than the seed row "1" block the copy.
            const QString others = to.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID <> ?").arg(table),
                                             {QStringLiteral("1")});
            if (others.toLongLong() > 0)
                held << QStringLiteral("%1: %2").arg(label(table), others);
            if (table == QLatin1String("db09_tmp_Nummernkreise")) {
                DbRows seed = to.query(QStringLiteral("SELECT Wert FROM %1 WHERE ID = ?").arg(table),
                                       {QStringLiteral("1")});
                if (seed.next())
                    seeds << qMakePair(table, QStringLiteral("letzte Scan-ID %1").arg(seed.text(QStringLiteral("Wert"))));
            } else if (const std::optional<QString> version = SystemRecord(to).version()) {
                seeds << qMakePair(table, QStringLiteral("Version %1").arg(*version));
            }
            continue;
        }
        const QString rows = to.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        if (rows.toLongLong() > 0)
            held << QStringLiteral("%1: %2").arg(label(table), rows);
    }
    if (!held.isEmpty())
        throw DbError(QStringLiteral("Die Datenbank auf dem Server enthält schon Zeilen (%1); die lokale Datenbank "
                                     "wird nur in eine leere kopiert. Nichts wurde kopiert.")
                          .arg(held.join(QStringLiteral(", "))));
    Counts counts;
    for (const QString &table : Schema::tableNames()) {
        try {
            counts << qMakePair(table, copyTable(from, to, table));
        } catch (const DbError &error) {
            // Keeps the engine's error code and adds the table that failed.
            throw DbError(QStringLiteral("Tabelle %1 ließ sich nicht kopieren: %2").arg(table, error.message()),
                          error.code());
        }
    }
    transaction.commit();
    // Filled only after a successful commit; a throw leaves *replaced untouched.
    if (replaced)
        *replaced = seeds;
    return counts;
}

} // namespace DatabaseCopy
