#include "core/export/OrderReview.h"

#include <QSet>

int OrderReview::positions() const
{
    int sum = 0;
    for (const OrderLine &line : lines)
        sum += line.scanned;
    return sum;
}

QString OrderReview::selectionText() const
{
    const QList<qint64> batches = OrderLines::Batches(lines);
    QStringList numbers;
    for (qsizetype i = 0; i < batches.size() && i < 12; ++i)
        numbers << QString::number(batches.at(i));
    if (batches.size() > 12)
        numbers << QStringLiteral("…");
    const int count = positions();
    return QStringLiteral("%1 %2 aus %3 %4 (Import-Nr. %5)")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("Position") : QStringLiteral("Positionen"))
        .arg(batches.size())
        .arg(batches.size() == 1 ? QStringLiteral("Import") : QStringLiteral("Importen"))
        .arg(numbers.join(QStringLiteral(", ")));
}

QString OrderReview::targetsText() const
{
    QStringList names;
    for (const QString &key : targets)
        names << OrderJournal::TargetName(key);
    return names.join(QStringLiteral(", "));
}

int OrderReview::orderedLines() const
{
    int count = 0;
    for (const OrderLine &line : lines)
        count += line.packages > 0 ? 1 : 0;
    return count;
}

QString OrderReview::totalText() const
{
    int packages = 0;
    for (const OrderLine &line : lines)
        packages += line.packages;
    const int count = orderedLines();
    return QStringLiteral("Zu bestellen: %1 %2, %3 %4")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("Zeile") : QStringLiteral("Zeilen"))
        .arg(packages)
        .arg(packages == 1 ? QStringLiteral("Paket") : QStringLiteral("Pakete"));
}

QString OrderReview::designation(const OrderLine &line) const
{
    const QString name = designations.value(line.ANR);
    return name.isEmpty() ? QStringLiteral("–") : name;
}

QString OrderReview::mark(const OrderLine &line) const
{
    QStringList marks;
    if (OrderLines::IsForeignBarcode(line.ANR))
        marks << QStringLiteral("kein Lieferanten-Barcode");
    const qint64 batch = line.ScanID.toLongLong();
    for (const OrderJournal::EarlierOrder &order : earlier) {
        if (order.batch == batch) {
            marks << (order.code.isEmpty() ? QStringLiteral("bereits bestellt")
                                           : QStringLiteral("bereits bestellt (Code %1)").arg(order.code));
            break;
        }
    }
    return marks.join(QStringLiteral(", "));
}
