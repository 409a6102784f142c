#include "export/OrderLines.h"

#include "db/Database.h"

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
        if (line.packages > 0)
            rows.append({line.ANR, line.Benutzer, line.ScanID, QString::number(line.packages), line.DatumA});
    }
    return rows;
}

QList<qint64> Batches(const QList<OrderLine> &lines)
{
    QSet<qint64> seen;
    for (const OrderLine &line : lines)
        seen.insert(line.ScanID.toLongLong());
    QList<qint64> batches(seen.begin(), seen.end());
    std::sort(batches.begin(), batches.end());
    return batches;
}

bool IsForeignBarcode(const QString &articleNumber)
{
    for (const QChar c : articleNumber) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    const QString text = articleNumber.trimmed();
    const qsizetype length = text.size();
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
        sum += ((length - 1 - i) % 2 == 1) ? 3 * digit : digit;
    }
    const int check = (10 - sum % 10) % 10;
    return text.at(length - 1).unicode() - '0' == check;
}

namespace {

void appendEscaped(QString &text, QStringView value)
{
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

QString unescaped(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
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
    text.reserve(lines.size() * 48);
    for (const OrderLine &line : lines) {
        appendEscaped(text, line.ANR);
        text += QLatin1Char('\t');
        appendEscaped(text, line.ScanID);
        text += QLatin1Char('\t');
        appendEscaped(text, line.Benutzer);
        text += QLatin1Char('\t');
        appendEscaped(text, line.DatumA);
        text += QLatin1Char('\t');
        text += QString::number(line.scanned);
        text += QLatin1Char('\t');
        text += QString::number(line.packages);
        text += QLatin1Char('\n');
    }
    return text;
}

QList<OrderLine> Decode(const QString &text)
{
    QList<OrderLine> lines;
    for (const QStringView row : QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = row.split(QLatin1Char('\t'));
        if (fields.size() < 6)
            continue;
        lines.append({unescaped(fields[0]), unescaped(fields[1]), unescaped(fields[2]), unescaped(fields[3]),
                      fields[4].toInt(), fields[5].toInt()});
    }
    return lines;
}

} // namespace OrderLines
