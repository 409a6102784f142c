#pragma once

#include <QString>
#include <QStringList>

// The table of exported Access files and its columns, in the order the
// export writes them.
namespace AccessTable {
inline QString name() { return QStringLiteral("Tarvolo_ArtikelScan"); }
inline QStringList columns()
{
    return {QStringLiteral("ANR"), QStringLiteral("Benutzer"), QStringLiteral("ScanID"),
            QStringLiteral("Pakete"), QStringLiteral("Datum")};
}
} // namespace AccessTable
