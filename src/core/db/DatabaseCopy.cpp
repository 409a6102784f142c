#include "db/DatabaseCopy.h"

#include "db/Database.h"
#include "db/Schema.h"

#include <QSqlRecord>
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

qint64 copyTable(DbConnection &from, DbConnection &to, const QString &table)
{
    if (!from.hasTable(table))
        return 0;
    if (keyedByText(table))
        to.exec(QStringLiteral("DELETE FROM %1").arg(table));
    DbRows rows = from.query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
    const QSqlRecord record = rows.query().record();
    // Rows the server has already (log entries of a program that started on
    // it) keep theirs; the copied rows are numbered after them.
    const bool ownKeys = keyedByText(table)
                         || !to.exists(QStringLiteral("SELECT ID FROM %1 LIMIT 1").arg(table));
    QList<int> fields;
    QStringList columns;
    for (int i = 0; i < record.count(); ++i) {
        if (!ownKeys && record.fieldName(i).compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;
        fields << i;
        columns << record.fieldName(i);
    }
    const QString row = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
                        + QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QLatin1Char(',')));

    qint64 copied = 0;
    QVariantList values;
    int pending = 0;
    const auto flush = [&] {
        if (pending == 0)
            return;
        QStringList marks(pending, row);
        to.exec(head + marks.join(QLatin1Char(',')), values);
        values.clear();
        pending = 0;
    };
    while (rows.next()) {
        for (const int i : fields)
            values << rows.query().value(i);
        ++copied;
        if (++pending == RowsPerStatement)
            flush();
    }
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

Counts copyAll(DbConnection &from, DbConnection &to)
{
    DbTransaction transaction(to);
    const QString held = to.scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan"));
    if (held.toLongLong() > 0)
        throw DbError(QStringLiteral("Die Datenbank auf dem Server enthält schon %1 Positionen; "
                                     "die lokale Datenbank wird nur in eine leere kopiert.")
                          .arg(held));
    Counts counts;
    for (const QString &table : Schema::tableNames()) {
        try {
            counts << qMakePair(table, copyTable(from, to, table));
        } catch (const DbError &error) {
            throw DbError(QStringLiteral("Tabelle %1 ließ sich nicht kopieren: %2").arg(table, error.message()),
                          error.code());
        }
    }
    transaction.commit();
    return counts;
}

} // namespace DatabaseCopy
