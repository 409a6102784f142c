#include "db/Database.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace {
QAtomicInteger<quint64> connectionCounter;

QString describe(const QSqlError &error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unbekannter Fehler") : text;
}

int codeOf(const QSqlError &error)
{
    return error.nativeErrorCode().toInt();
}
} // namespace

DbRows::DbRows(QSqlQuery query) : m_query(std::move(query)) {}

bool DbRows::next() { return m_query.next(); }

QVariant DbRows::value(const QString &column) const
{
    const int index = m_query.record().indexOf(column);
    if (index < 0)
        throw DbError(QStringLiteral("Spalte %1 fehlt im Ergebnis").arg(column));
    return m_query.value(index);
}

QString DbRows::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

bool DbRows::isNull(const QString &column) const { return value(column).isNull(); }

DbConnection::DbConnection(const QString &file)
    : m_file(file),
      m_name(QStringLiteral("tarvolo-%1").arg(connectionCounter.fetchAndAddOrdered(1)))
{
    const QFileInfo info(file);
    if (!info.isFile())
        throw DbError(QStringLiteral("Datenbankdatei %1 nicht gefunden").arg(file));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(file);
    // Never create a missing file, and wait for another program's write.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE;QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_db.open()) {
        const QString why = describe(m_db.lastError());
        const int code = codeOf(m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DbError(QStringLiteral("Datenbank %1 lässt sich nicht öffnen: %2").arg(file, why), code);
    }
}

DbConnection::~DbConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery DbConnection::prepare(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(q.lastError())), codeOf(q.lastError()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(q.lastError())), codeOf(q.lastError()));
    return q;
}

DbRows DbConnection::query(const QString &sql, const QVariantList &values)
{
    return DbRows(prepare(sql, values));
}

QString DbConnection::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = prepare(sql, values);
    if (!q.next() || q.value(0).isNull())
        return QString();
    return q.value(0).toString();
}

bool DbConnection::exists(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = prepare(sql, values);
    return q.next();
}

int DbConnection::exec(const QString &sql, const QVariantList &values)
{
    return prepare(sql, values).numRowsAffected();
}

qint64 DbConnection::insert(const QString &table, const DbValues &values)
{
    QStringList columns;
    QStringList marks;
    QVariantList bound;
    for (const auto &[column, value] : values) {
        columns << column;
        marks << QStringLiteral("?");
        bound << value;
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")));
    QSqlQuery q = prepare(sql, bound);
    return q.lastInsertId().toLongLong();
}

void DbConnection::checkWritable()
{
    const DbTransaction probe(*this); // rolled back when it goes out of scope
    if (m_db.driverName() == QLatin1String("QSQLITE")) {
        // Rewriting the header's user version makes SQLite open its
        // journal, as every real change does.
        const qint64 version = scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
        prepare(QStringLiteral("PRAGMA user_version = %1").arg(version), {});
    }
}

void DbConnection::beginWrite()
{
    // SQLite: BEGIN IMMEDIATE takes the write lock at once, so a
    // read-then-write inside the transaction cannot interleave with another
    // program's. Other engines lock the rows they write.
    if (m_db.driverName() == QLatin1String("QSQLITE"))
        prepare(QStringLiteral("BEGIN IMMEDIATE"), {});
    else if (!m_db.transaction())
        throw DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(m_db.lastError())));
}

void DbConnection::commit() { prepare(QStringLiteral("COMMIT"), {}); }

void DbConnection::rollback()
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
}

namespace DbText {
QString fromDateTime(const QDateTime &value)
{
    return value.toString(QString::fromLatin1(DateTimeFormat));
}

QDateTime toDateTime(const QString &text)
{
    return QDateTime::fromString(text.trimmed(), QString::fromLatin1(DateTimeFormat));
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

QString articleFilter(const QString &typed)
{
    QString article = typed;
    article.remove(QLatin1Char('"'));
    article.remove(QLatin1Char('\''));
    return article;
}
} // namespace DbText
