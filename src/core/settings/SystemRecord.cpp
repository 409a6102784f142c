/*
 * Reads and writes single columns of the db20_System row with ID "1". Each method wraps its SQL in
 * a lambda and passes it to run. run uses the connection given at construction or, when the object
 * was built from a target, opens a fresh DbConnection for that one call. Column names come from
 * Schema::SystemColumn or from fixed literals and are spliced into the SQL text, while the record
 * ID is always bound.
 */
#include "core/settings/SystemRecord.h"

#include "core/db/Database.h"
#include "core/db/Schema.h"

#include <utility>

namespace {

const QString recordId = QStringLiteral("1");

QString column(DbConnection &db, const char *name)
{
    // The name is put into the SQL text and only the record ID is bound; the callers in this file
    // pass fixed names only.
    return db.scalar(QStringLiteral("SELECT %1 FROM db20_System WHERE ID = ?").arg(QLatin1String(name)), {recordId});
}

} // namespace

SystemRecord::SystemRecord(QString target) : m_target(std::move(target)) {}

SystemRecord::SystemRecord(DbConnection &db) : m_db(&db) {}

// When m_db is set, the caller's connection, and any transaction on it, is used. Otherwise a
// DbConnection is made from m_target; it lives only until step returns and is not reused by the
// next call. Both branches return step's result, so run's return type is whatever step returns.
template <typename Step>
auto SystemRecord::run(Step step) const
{
    if (m_db)
        return step(*m_db);
    DbConnection db(m_target);
    return step(db);
}

std::optional<QString> SystemRecord::version() const
{
    // The explicit return type lets the lambda return both std::nullopt and a QString.
    return run([](DbConnection &db) -> std::optional<QString> {
        DbRows rows = db.query(QStringLiteral("SELECT VDB FROM db20_System WHERE ID = ?"), {recordId});
        if (!rows.next())
            return std::nullopt;
        return rows.text(QStringLiteral("VDB"));
    });
}

QString SystemRecord::shopApiUrl() const
{
    return run([](DbConnection &db) { return column(db, Schema::SystemColumn::ShopApiUrl); });
}

QString SystemRecord::shopWebHost() const
{
    return run([](DbConnection &db) { return column(db, Schema::SystemColumn::ShopWebHost); });
}

QString SystemRecord::supportCode() const
{
    return run([](DbConnection &db) { return column(db, Schema::SystemColumn::SupportCode); });
}

std::optional<SystemRecord::ShopLogin> SystemRecord::shopLogin() const
{
    return run([](DbConnection &db) -> std::optional<ShopLogin> {
        // Reads VDB and the three API columns in a single query instead of one query per column.
        DbRows rows = db.query(QStringLiteral("SELECT VDB, %1, %2, %3 FROM db20_System WHERE ID = ?")
                                   .arg(QLatin1String(Schema::SystemColumn::ApiLogin),
                                        QLatin1String(Schema::SystemColumn::ApiPassword),
                                        QLatin1String(Schema::SystemColumn::ApiSecret)),
                               {recordId});
        if (!rows.next())
            return std::nullopt;
        return ShopLogin{rows.text(QStringLiteral("VDB")),
                         rows.text(QString::fromLatin1(Schema::SystemColumn::ApiLogin)),
                         rows.text(QString::fromLatin1(Schema::SystemColumn::ApiPassword)),
                         rows.text(QString::fromLatin1(Schema::SystemColumn::ApiSecret))};
    });
}

bool SystemRecord::foreignBarcodeMode() const
{
    return run([](DbConnection &db) {
        // Compares exactly with the marker; any other value, including "", means the mode is off.
        return column(db, "CodeSetParam") == QLatin1String(Schema::ForeignBarcodeMarker);
    });
}

void SystemRecord::storeForeignBarcodeMarker() const
{
    run([](DbConnection &db) {
        db.exec(QStringLiteral("UPDATE db20_System SET CodeSetParam = ? WHERE ID = ?"),
                {QString::fromLatin1(Schema::ForeignBarcodeMarker), recordId});
    });
}

QDateTime SystemRecord::lastInternetError() const
{
    return run([](DbConnection &db) { return DbText::toDateTime(column(db, "InetErr")); });
}

void SystemRecord::setLastInternetError(const QDateTime &when) const
{
    // when is captured by reference, which holds because run calls the lambda before it returns.
    run([&when](DbConnection &db) {
        db.exec(QStringLiteral("UPDATE db20_System SET InetErr = ? WHERE ID = ?"),
                {DbText::fromDateTime(when), recordId});
    });
}
