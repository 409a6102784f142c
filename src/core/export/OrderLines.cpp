/*
 * Turns a selection into order lines, and lines into the rows the targets write. Also reduces
 * lines to their batch numbers, tells retail codes from supplier labels, and encodes lines into
 * one text for the journal. Encode escapes each text value and writes a field equal to the line
 * before's as a short mark. Decode reads that mark back as the earlier value.
 */
#include "core/export/OrderLines.h"

#include "core/db/Database.h"

#include <QSet>

#include <algorithm>

namespace OrderLines {

QList<OrderLine> Read(DbConnection &db, const QString &filter, const QVariantList &values)
{
    const DbReadTransaction snapshot(db);
    const ExportSelection selection(db, filter, values);
    QList<OrderLine> lines;
    lines.reserve(selection.rows().size());
    for (const SelectionRow &row : selection.rows()) {
        // An Anzahl that is not a number gives 0; scanned and packages both start at this count.
        const int count = row.Anzahl.toInt();
        lines.append({row.ANR, row.ScanID, row.Benutzer, row.DatumA, count, count});
    }
    return lines;
}

QList<SelectionRow> TargetRows(const QList<OrderLine> &lines)
{
    QList<SelectionRow> rows;
    rows.reserve(lines.size());
    for (const OrderLine &line : lines) {
        // SelectionRow takes ANR, Benutzer, ScanID, Anzahl, DatumA in that order, unlike
        // OrderLine's field order.
        if (line.packages > 0)
            rows.append({line.ANR, line.Benutzer, line.ScanID, QString::number(line.packages), line.DatumA});
    }
    return rows;
}

namespace {

QList<qint64> batchesOf(const QList<OrderLine> &lines, bool orderedOnly)
{
    QSet<qint64> seen;
    for (const OrderLine &line : lines) {
        // A ScanID that is not a number counts as batch 0; the set keeps each batch once before
        // sorting.
        if (!orderedOnly || line.packages > 0)
            seen.insert(line.ScanID.toLongLong());
    }
    QList<qint64> batches(seen.begin(), seen.end());
    std::sort(batches.begin(), batches.end());
    return batches;
}

} // namespace

QList<qint64> Batches(const QList<OrderLine> &lines)
{
    return batchesOf(lines, false);
}

QList<qint64> OrderedBatches(const QList<OrderLine> &lines)
{
    return batchesOf(lines, true);
}

bool IsForeignBarcode(const QString &articleNumber)
{
    for (const QChar c : articleNumber) {
        // Checked before trimming, so a trailing carriage return from a scanner also makes the
        // text foreign.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    const QString text = articleNumber.trimmed();
    const qsizetype length = text.size();
    // Other lengths, and texts with any non-digit, are taken as supplier labels (false).
    if (length != 8 && length != 12 && length != 13 && length != 14)
        return false;
    int sum = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (i == length - 1)
            break;
        // weights 3 and 1 from the digit before the check digit leftwards
        const int digit = c.unicode() - '0';
        // "12345670" weighs 1·3+2+3·3+4+5·3+6+7·3 = 60, so the check digit is (10−0)%10 = 0 and
        // the text is foreign.
        sum += ((length - 1 - i) % 2 == 1) ? 3 * digit : digit;
    }
    const int check = (10 - sum % 10) % 10;
    return text.at(length - 1).unicode() - '0' == check;
}

namespace {

void appendEscaped(QString &text, QStringView value)
{
    const auto special = [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    if (std::none_of(value.begin(), value.end(), special)) {
        text += value;
        return;
    }
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            text += QLatin1String("\\\\");
            break;
        case '\t':
            text += QLatin1String("\\t");
            break;
        case '\n':
            text += QLatin1String("\\n");
            break;
        case '\r':
            text += QLatin1String("\\r");
            break;
        default:
            text += c;
        }
    }
}

// A field as the line before has it is written as this mark, which no
// escaped value can be: long orders of one user and day stay small.
const QLatin1String sameAsBefore("\\=");

void appendField(QString &text, const QString &value, const QString &before, bool first)
{
    if (!first && value == before)
        text += sameAsBefore;
    else
        appendEscaped(text, value);
}

void appendNumber(QString &text, int number)
{
    char16_t digits[12];
    int at = 12;
    // Negating in unsigned arithmetic keeps INT_MIN in range; 12 slots hold its ten digits and
    // sign. -305 is filled right to left as 5, 0, 3, then the minus.
    unsigned magnitude = number < 0 ? 0u - unsigned(number) : unsigned(number);
    do {
        digits[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        digits[--at] = u'-';
    text.append(reinterpret_cast<const QChar *>(digits + at), 12 - at);
}

QString unescaped(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end is kept; after a backslash, any character other than t,
        // n and r stands for itself, so a doubled backslash gives one.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value.at(++i);
        text += next == QLatin1Char('t')   ? QChar(u'\t')
                : next == QLatin1Char('n') ? QChar(u'\n')
                : next == QLatin1Char('r') ? QChar(u'\r')
                                           : next;
    }
    return text;
}

} // namespace

QString Encode(const QList<OrderLine> &lines)
{
    QString text;
    text.reserve(lines.size() * 24);
    // The first line compares against an empty line, but first forces its fields out in full, so
    // Decode never needs a line before it.
    const OrderLine none;
    const OrderLine *before = &none;
    bool first = true;
    for (const OrderLine &line : lines) {
        appendField(text, line.ANR, before->ANR, first);
        text += QLatin1Char('\t');
        appendField(text, line.ScanID, before->ScanID, first);
        text += QLatin1Char('\t');
        appendField(text, line.Benutzer, before->Benutzer, first);
        text += QLatin1Char('\t');
        appendField(text, line.DatumA, before->DatumA, first);
        text += QLatin1Char('\t');
        // Numbers are always written in full; only the four text fields use the mark.
        appendNumber(text, line.scanned);
        text += QLatin1Char('\t');
        appendNumber(text, line.packages);
        text += QLatin1Char('\n');
        before = &line;
        first = false;
    }
    return text;
}

QList<OrderLine> Decode(const QString &text)
{
    QList<OrderLine> lines;
    OrderLine before;
    const auto field = [](QStringView value, const QString &earlier) {
        return value == sameAsBefore ? earlier : unescaped(value);
    };
    // Empty rows are skipped. A row with fewer than six fields is dropped without updating before,
    // so the mark refers to the last line kept. A number field that does not parse reads as 0.
    for (const QStringView row : QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = row.split(QLatin1Char('\t'));
        if (fields.size() < 6)
            continue;
        before = {field(fields[0], before.ANR), field(fields[1], before.ScanID), field(fields[2], before.Benutzer),
                  field(fields[3], before.DatumA), fields[4].toInt(), fields[5].toInt()};
        lines.append(before);
    }
    return lines;
}

} // namespace OrderLines
