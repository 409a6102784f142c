#pragma once

#include "core/export/ExportTarget.h"

#include <QList>
#include <QString>

class DbConnection;

// One line of an order: the positions of one article in one batch, stored by
// one user on one day, with the number of packages to order. Scanned is how
// many positions the line stands for; packages start as that and are what
// the user chose in the review (0 leaves the line out).
struct OrderLine
{
    QString ANR;
    QString ScanID;
    QString Benutzer;
    QString DatumA;
    int scanned = 0;
    int packages = 0;

    bool operator==(const OrderLine &other) const = default;
};

namespace OrderLines {

// The largest number of packages one line can order.
inline constexpr int MaxPackages = 9999;

// The lines of a selection (FILTER: its WHERE part with bound VALUES), read
// once in one read transaction, in ascending ANR: every target of a run
// writes from these, whatever other computers store meanwhile.
QList<OrderLine> Read(DbConnection &db, const QString &filter, const QVariantList &values);

// The rows the targets write: one per line with packages, Anzahl being the
// packages; lines with 0 packages are left out.
QList<SelectionRow> TargetRows(const QList<OrderLine> &lines);

// The batches of LINES, ascending, each once.
QList<qint64> Batches(const QList<OrderLine> &lines);
// The batches LINES order something of (a line with packages), ascending,
// each once: a batch whose lines were all left out is not ordered.
QList<qint64> OrderedBatches(const QList<OrderLine> &lines);

// True when a scanned text cannot be a label of the supplier: a retail code
// (EAN-8, UPC-A, EAN-13, GTIN-14: digits only with a valid check digit) or a
// text holding control characters.
bool IsForeignBarcode(const QString &articleNumber);

// The lines as one text and back: a line per order line, its fields (ANR,
// ScanID, Benutzer, DatumA, scanned, packages) separated by tabs; backslash,
// tab, line feed and carriage return inside a value written as \\, \t, \n, \r.
QString Encode(const QList<OrderLine> &lines);
QList<OrderLine> Decode(const QString &text);

} // namespace OrderLines
