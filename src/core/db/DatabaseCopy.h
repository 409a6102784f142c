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

// Copies every row of FROM into TO. The counter and the system record
// replace the server's seed rows; the other tables keep the keys they have
// in FROM. Throws DbError (German) when TO already holds positions or a row
// cannot be stored.
Counts copyAll(DbConnection &from, DbConnection &to);

} // namespace DatabaseCopy
