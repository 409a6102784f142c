#pragma once

#include <QString>
#include <QStringList>

namespace jet {

// Writes a new, empty Jet 4 database (Access 2000 format) to PATH holding the
// system tables of the Jet engine (MSysObjects, MSysACEs, MSysQueries,
// MSysRelationships) and one user table TABLE whose columns are Text(255),
// named COLUMNS, without index. The content depends on nothing but the
// arguments, so the same arguments give the same bytes. Throws JetError.
void createDatabase(const QString &path, const QString &table, const QStringList &columns);

} // namespace jet
