#pragma once

#include <QList>
#include <QPair>
#include <QString>

class DbConnection;

// Moves an installation from its local file to a server database: every row
// of every table of the schema, with its key, in one transaction on the
// server, so a copy that fails leaves the server as it was.
namespace DatabaseCopy {

// Rows copied per table, in the order of Schema::tableNames().
using Counts = QList<QPair<QString, qint64>>;
// Seed rows of the server that the copy replaced: table and what the row held.
using Replaced = QList<QPair<QString, QString>>;

// Copies every row of FROM into TO, every row with its key. The counter and
// the system record replace the server's seed rows (named in *REPLACED).
// Throws DbError (German) and copies nothing when a table it would fill holds
// rows on TO (other than those seed rows) or a row cannot be stored.
Counts copyAll(DbConnection &from, DbConnection &to, Replaced *replaced = nullptr);

// The German name of TABLE for what the copy tells: "Positionen", …
QString label(const QString &table);

} // namespace DatabaseCopy
