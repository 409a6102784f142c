#pragma once

#include <QString>
#include <QList>
#include <QStringList>

namespace jet {

struct TableSpec
{
    QString name; // letters, digits and "_"
    QStringList columns;
    // Column types (jet::ColumnType) in the order of COLUMNS; Text(255)
    // where none is given. Byte, Integer, Long, Single, Double and Date/Time
    // are fixed-size columns.
    QList<quint8> types = {};
};

// Writes a new, empty Jet 4 database (Access 2000 format) to PATH holding the
// system tables of the Jet engine (MSysObjects, MSysACEs, MSysQueries,
// MSysRelationships) and the user TABLES, each with Text(255) columns and no
// index. The content depends on nothing but the arguments, so the same
// arguments give the same bytes. Throws JetError.
void createDatabase(const QString &path, const QList<TableSpec> &tables);
inline void createDatabase(const QString &path, const QString &table, const QStringList &columns)
{
    createDatabase(path, {{table, columns, {}}});
}

} // namespace jet
