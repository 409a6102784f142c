/*
 * Derives the review window's counts and German texts from the lines, targets and earlier shop
 * orders held in OrderReview. Each text is rebuilt from the current packages, so it reflects
 * whatever the user has typed so far. totalText sorts every line without packages under one
 * reason: an earlier shop order when the order is sent to the shop, else a foreign barcode, else
 * set to 0. earlierOrderOf relies on earlier being sorted by batch ascending, because it finds a
 * line's order by bisection.
 */
#include "core/export/OrderReview.h"

#include <QSet>

#include <algorithm>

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
    // At most twelve batch numbers are listed, and any further batch shows only as a trailing "…";
    // with 15 batches the text names the first twelve, but the count still says 15.
    for (qsizetype i = 0; i < batches.size() && i < 12; ++i)
        numbers << QString::number(batches.at(i));
    if (batches.size() > 12)
        numbers << QStringLiteral("…");
    const int count = positions();
    // The singular words follow the counts: one position from batch 20 alone reads "1 Position aus
    // 1 Import (Import-Nr. 20)".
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
    // Counts lines, not packages: a line with 5 packages adds 1, and a line at 0 or below adds
    // nothing.
    for (const OrderLine &line : lines)
        count += line.packages > 0 ? 1 : 0;
    return count;
}

void OrderReview::leaveOutByDefault()
{
    for (OrderLine &line : lines) {
        // This only ever lowers packages to 0, so calling it again after the user typed numbers
        // zeroes those lines once more. A foreign barcode is kept when foreignBarcodesOrdered is
        // set, and a batch ordered before zeroes its line only when sends() finds the "XML"
        // target.
        if ((!foreignBarcodesOrdered && OrderLines::IsForeignBarcode(line.ANR))
            || (sends() && earlierOrderOf(line)))
            line.packages = 0;
    }
}

QString OrderReview::totalText() const
{
    int packages = 0;
    int ordered = 0, foreign = 0, zero = 0;
    for (const OrderLine &line : lines) {
        packages += line.packages;
        // Lines with packages are simply summed; a foreign barcode whose batch was ordered before
        // counts as already ordered while sending, because that test comes first.
        if (line.packages > 0)
            continue;
        if (sends() && earlierOrderOf(line))
            ++ordered;
        else if (OrderLines::IsForeignBarcode(line.ANR))
            ++foreign;
        else
            ++zero;
    }
    const int count = orderedLines();
    const auto lineWord = [](int n) { return n == 1 ? QStringLiteral("Zeile") : QStringLiteral("Zeilen"); };
    QString text = count == 0 ? QStringLiteral("Nichts zu bestellen: alle Zeilen haben 0 Pakete.")
                              : QStringLiteral("Zu bestellen: %1 %2, %3 %4")
                                    .arg(count)
                                    .arg(lineWord(count))
                                    .arg(packages)
                                    .arg(packages == 1 ? QStringLiteral("Paket") : QStringLiteral("Pakete"));
    // left covers every line whose packages are 0 or less. With nothing to order, the omitted part
    // becomes its own sentence ending in a full stop; otherwise it follows the total after a
    // semicolon.
    const int left = ordered + foreign + zero;
    if (left > 0) {
        QStringList why;
        if (ordered > 0)
            why << QStringLiteral("%1 bereits bestellt").arg(ordered);
        if (foreign > 0)
            why << QStringLiteral("%1 kein Lieferanten-Barcode").arg(foreign);
        if (zero > 0)
            why << QStringLiteral("%1 auf 0 gesetzt").arg(zero);
        text += (count == 0 ? QStringLiteral(" Weggelassen: ") : QStringLiteral("; weggelassen: "))
                + QStringLiteral("%1 %2 (%3)").arg(left).arg(lineWord(left), why.join(QStringLiteral(", ")));
        if (count == 0)
            text += QLatin1Char('.');
    }
    return text;
}

QString OrderReview::textFileHint() const
{
    if (!textWithoutQuantities)
        return QString();
    for (const OrderLine &line : lines) {
        // The first ordered line whose packages differ from its scanned count triggers the hint;
        // lines left at 0 never do.
        if (line.packages > 0 && line.packages != line.scanned)
            return QStringLiteral("Die Textdatei enthält keine Mengen: geänderte Pakete stehen in den anderen Zielen, "
                                  "nicht in der Textdatei (Export-Einstellungen, Seite „Datei“: „Menge als sechste "
                                  "Spalte schreiben“).");
    }
    return QString();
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
    if (const OrderJournal::EarlierOrder *order = earlierOrderOf(line))
        marks << OrderJournal::EarlierOrderHint(*order);
    return marks.join(QStringLiteral(", "));
}

const OrderJournal::EarlierOrder *OrderReview::earlierOrderOf(const OrderLine &line) const
{
    if (earlier.isEmpty())
        return nullptr;
    // ScanID is read as the batch number; text that is no number gives 0, which matches only an
    // earlier order of batch 0.
    const qint64 batch = line.ScanID.toLongLong();
    // The bisection needs earlier ascending by batch; when a batch appears twice, the first of
    // them is returned.
    const auto found = std::lower_bound(earlier.cbegin(), earlier.cend(), batch,
                                        [](const OrderJournal::EarlierOrder &order, qint64 wanted) {
                                            return order.batch < wanted;
                                        });
    return found != earlier.cend() && found->batch == batch ? &*found : nullptr;
}
