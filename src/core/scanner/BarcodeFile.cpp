#include "scanner/BarcodeFile.h"

#include "scanner/Cs1504Protocol.h"
#include "app/Cp1252.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <map>

namespace BarcodeFile {

namespace {

struct Line
{
    int number = 0;
    QString text;
};

struct Split
{
    QStringList fields;
    bool open = false; // a quote was not closed
};

// Fields of LINE at SEPARATOR; a field that starts with a double quote runs
// to the closing one, "" inside it standing for one quote.
Split splitFields(const QString &line, QChar separator)
{
    Split split;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            field.clear();
        } else if (!separator.isNull() && c == separator) {
            split.fields << (wasQuoted ? field : field.trimmed());
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    split.open = quoted;
    split.fields << (wasQuoted ? field : field.trimmed());
    return split;
}

QString simplifiedName(const QString &text)
{
    QString name = text.toLower();
    name.remove(QRegularExpression(QStringLiteral("[\\s\\-_.#/()]")));
    return name;
}

Column headerColumn(const QString &field, bool *known)
{
    static const QSet<QString> barcode{
        QStringLiteral("barcode"),     QStringLiteral("barcodes"),     QStringLiteral("code"),
        QStringLiteral("codes"),       QStringLiteral("content"),      QStringLiteral("inhalt"),
        QStringLiteral("text"),        QStringLiteral("data"),         QStringLiteral("daten"),
        QStringLiteral("value"),       QStringLiteral("wert"),         QStringLiteral("artikel"),
        QStringLiteral("artikelnummer"), QStringLiteral("artikelnr"),  QStringLiteral("anr"),
        QStringLiteral("scan"),        QStringLiteral("scandata"),     QStringLiteral("scannedcode"),
        QStringLiteral("ean"),         QStringLiteral("gtin"),         QStringLiteral("number"),
        QStringLiteral("nummer"),      QStringLiteral("barcodedata"),  QStringLiteral("barcodetext"),
        QStringLiteral("barcodevalue"), QStringLiteral("barcodeinhalt"), QStringLiteral("codeinhalt")};
    static const QSet<QString> stamp{
        QStringLiteral("date"),       QStringLiteral("datum"),        QStringLiteral("time"),
        QStringLiteral("zeit"),       QStringLiteral("uhrzeit"),      QStringLiteral("timestamp"),
        QStringLiteral("zeitstempel"), QStringLiteral("datetime"),    QStringLiteral("datumzeit"),
        QStringLiteral("datumuhrzeit"), QStringLiteral("scandate"),   QStringLiteral("scantime"),
        QStringLiteral("scandatetime"), QStringLiteral("scannedat"),  QStringLiteral("scanned"),
        QStringLiteral("created"),    QStringLiteral("createdat"),    QStringLiteral("erfasst"),
        QStringLiteral("erfasstam"),  QStringLiteral("gescanntam")};
    static const QSet<QString> type{
        QStringLiteral("type"),        QStringLiteral("typ"),          QStringLiteral("codetype"),
        QStringLiteral("codetyp"),     QStringLiteral("barcodetype"),  QStringLiteral("barcodetyp"),
        QStringLiteral("format"),      QStringLiteral("barcodeformat"), QStringLiteral("symbology"),
        QStringLiteral("symbologie"),  QStringLiteral("codeart"),      QStringLiteral("art")};
    static const QSet<QString> unused{
        QStringLiteral("quantity"), QStringLiteral("qty"),        QStringLiteral("menge"),
        QStringLiteral("anzahl"),   QStringLiteral("count"),      QStringLiteral("no"),
        QStringLiteral("nr"),       QStringLiteral("index"),      QStringLiteral("id"),
        QStringLiteral("notes"),    QStringLiteral("note"),       QStringLiteral("notiz"),
        QStringLiteral("bemerkung"), QStringLiteral("comment"),   QStringLiteral("kommentar"),
        QStringLiteral("name"),     QStringLiteral("description"), QStringLiteral("beschreibung"),
        QStringLiteral("device"),   QStringLiteral("gerät"),      QStringLiteral("user"),
        QStringLiteral("benutzer"), QStringLiteral("location"),   QStringLiteral("ort"),
        QStringLiteral("latitude"), QStringLiteral("longitude"),  QStringLiteral("")};
    const QString name = simplifiedName(field);
    *known = true;
    if (barcode.contains(name))
        return Column::Barcode;
    if (stamp.contains(name))
        return Column::Stamp;
    if (type.contains(name))
        return Column::CodeType;
    *known = unused.contains(name);
    return Column::Unused;
}

// The columns named by a first line FIELDS, or an empty list when it names
// no barcode column or holds a word that is no field name.
QList<Column> headerColumns(const QStringList &fields)
{
    QList<Column> columns;
    int barcodes = 0;
    for (const QString &field : fields) {
        bool known = false;
        const Column column = headerColumn(field, &known);
        if (!known)
            return {};
        if (column == Column::Barcode) {
            // "Code" beside "Barcode" is its type
            if (++barcodes > 1) {
                const qsizetype first = columns.indexOf(Column::Barcode);
                if (simplifiedName(fields.at(first)) == QLatin1String("code"))
                    columns[first] = Column::CodeType;
                else if (simplifiedName(field) == QLatin1String("code")) {
                    columns << Column::CodeType;
                    continue;
                } else {
                    return {};
                }
            }
        }
        columns << column;
    }
    return columns.contains(Column::Barcode) ? columns : QList<Column>();
}

struct Stamp
{
    QDate date;
    QTime time;
};

QString stampText(const Stamp &stamp)
{
    if (stamp.date.isValid() && stamp.time.isValid())
        return QDateTime(stamp.date, stamp.time).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (stamp.date.isValid())
        return stamp.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (stamp.time.isValid())
        return stamp.time.toString(QStringLiteral("HH:mm:ss"));
    return QString();
}

QString columnName(Column column, const QList<Stamp> &stamps)
{
    switch (column) {
    case Column::Barcode: return QStringLiteral("Barcode");
    case Column::CodeType: return QStringLiteral("Code-Typ");
    case Column::Unused: return QStringLiteral("(nicht verwendet)");
    case Column::Stamp: break;
    }
    int dates = 0;
    int times = 0;
    for (const Stamp &stamp : stamps) {
        dates += stamp.date.isValid();
        times += stamp.time.isValid();
    }
    if (dates && times)
        return QStringLiteral("Datum und Uhrzeit");
    if (dates || times)
        return dates ? QStringLiteral("Datum") : QStringLiteral("Uhrzeit");
    return QStringLiteral("Datum/Uhrzeit");
}

QString separatorName(QChar separator)
{
    if (separator == QLatin1Char('\t'))
        return QStringLiteral("Tabulator");
    if (separator == QLatin1Char(';'))
        return QStringLiteral("Semikolon");
    return QStringLiteral("Komma");
}

QString badExcerpt(const QString &text)
{
    QString shown;
    for (const QChar c : text.left(60))
        shown += c.unicode() < 0x20 && c != QLatin1Char('\t') ? QChar(0xFFFD) : c;
    return text.size() > 60 ? shown + QStringLiteral("…") : shown;
}

// Reads the file in the layout of SEPARATOR with COLUMN kinds; FIELDCOUNT
// fields a line. The first line is left out when HEADER.
Content readFields(const QList<Line> &lines, QChar separator, const QList<Column> &columns, bool header)
{
    Content content;
    content.separator = separator;
    content.columns = columns;
    content.header = header;
    const qsizetype barcodeColumn = columns.indexOf(Column::Barcode);
    QHash<qsizetype, QList<Stamp>> stampsSeen; // a few of each column, to name it
    for (qsizetype i = header ? 1 : 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        const auto bad = [&](const QString &reason) { content.unreadable.append({line.number, badExcerpt(line.text), reason}); };
        if (line.text.contains(QChar(0))) {
            bad(QStringLiteral("enthält Nullzeichen (Datei beschädigt?)"));
            continue;
        }
        const Split split = splitFields(line.text, separator);
        if (split.open) {
            bad(QStringLiteral("Anführungszeichen nicht geschlossen"));
            continue;
        }
        if (split.fields.size() != columns.size()) {
            bad(QStringLiteral("%1 Felder statt %2").arg(split.fields.size()).arg(columns.size()));
            continue;
        }
        ScanRecord record;
        Stamp stamp;
        bool readable = true;
        for (qsizetype c = 0; c < columns.size() && readable; ++c) {
            const QString &field = split.fields.at(c);
            switch (columns.at(c)) {
            case Column::Barcode:
                record.barcode = field;
                break;
            case Column::CodeType:
                record.codeType = field.trimmed();
                break;
            case Column::Stamp: {
                if (field.trimmed().isEmpty())
                    break;
                QDate date;
                QTime time;
                if (!ReadStamp(field, &date, &time)) {
                    bad(QStringLiteral("Datum/Uhrzeit \"%1\" nicht lesbar").arg(badExcerpt(field)));
                    readable = false;
                    break;
                }
                if (date.isValid())
                    stamp.date = date;
                if (time.isValid())
                    stamp.time = time;
                if (stampsSeen[c].size() < 50)
                    stampsSeen[c].append({date, time});
                break;
            }
            case Column::Unused:
                break;
            }
        }
        if (!readable)
            continue;
        if (record.barcode.trimmed().isEmpty()) {
            bad(QStringLiteral("kein Barcode in Spalte %1").arg(barcodeColumn + 1));
            continue;
        }
        record.timeStamp = stampText(stamp);
        content.records << record;
        content.recordLines << line.number;
    }
    for (qsizetype c = 0; c < columns.size(); ++c)
        content.columnNames << columnName(columns.at(c), stampsSeen.value(c));
    return content;
}

Content readPlain(const QList<Line> &lines)
{
    // A lone first line that names the column ("Barcode") is no barcode.
    bool header = false;
    if (lines.size() > 1) {
        bool known = false;
        const Split first = splitFields(lines.first().text, QChar());
        header = headerColumn(first.fields.first(), &known) == Column::Barcode && known;
    }
    return readFields(lines, QChar(), {Column::Barcode}, header);
}

// The columns that the values of LINES (those with FIELDCOUNT fields) show;
// empty when not exactly one column can be the barcode.
QList<Column> columnsByContent(const QList<QStringList> &rows, int fieldCount)
{
    QList<Column> columns;
    int barcodes = 0;
    for (int c = 0; c < fieldCount; ++c) {
        int filled = 0;
        int stamps = 0;
        int types = 0;
        for (const QStringList &row : rows) {
            const QString &value = row.at(c);
            if (value.trimmed().isEmpty())
                continue;
            ++filled;
            QDate date;
            QTime time;
            if (ReadStamp(value, &date, &time))
                ++stamps;
            else if (IsCodeTypeName(value))
                ++types;
        }
        Column column = Column::Barcode;
        if (filled == 0)
            column = Column::Unused; // a separator at the end of every line
        else if (stamps * 2 > filled)
            column = Column::Stamp;
        else if (types * 2 > filled)
            column = Column::CodeType;
        else
            ++barcodes;
        columns << column;
    }
    return barcodes == 1 ? columns : QList<Column>();
}

} // namespace

QString Decode(const QByteArray &bytes, QString *encoding)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *encoding = QStringLiteral("UTF-8");
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        *encoding = QStringLiteral("UTF-16");
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        *encoding = QStringLiteral("UTF-8");
        return text;
    }
    *encoding = QStringLiteral("Windows-1252");
    return Cp1252::decode(bytes);
}

bool ReadStamp(const QString &text, QDate *date, QTime *time)
{
    static const QRegularExpression germanDate(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})$"));
    static const QRegularExpression isoDate(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression slashDate(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})$"));
    static const QRegularExpression dashDate(QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d{4})$"));
    static const QRegularExpression clock(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d{1,6})?)?(?:\\s*([AaPp])\\.?[Mm]\\.?)?"
                       "(?:Z|[+-]\\d{2}:?\\d{2})?$"));

    const auto year = [](const QString &digits) {
        const int value = digits.toInt();
        return digits.size() == 2 ? 2000 + value : value;
    };
    const auto readDate = [&](const QString &part) -> QDate {
        QRegularExpressionMatch m;
        if ((m = germanDate.match(part)).hasMatch() || (m = dashDate.match(part)).hasMatch())
            return QDate(year(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt());
        if ((m = isoDate.match(part)).hasMatch())
            return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if ((m = slashDate.match(part)).hasMatch()) {
            // month first as the American apps write it, else day first
            const QDate monthFirst(year(m.captured(3)), m.captured(1).toInt(), m.captured(2).toInt());
            return monthFirst.isValid() ? monthFirst
                                        : QDate(year(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt());
        }
        return QDate();
    };
    const auto readTime = [&](const QString &part) -> QTime {
        const QRegularExpressionMatch m = clock.match(part);
        if (!m.hasMatch())
            return QTime();
        int hour = m.captured(1).toInt();
        const QString half = m.captured(4).toLower();
        if (!half.isEmpty()) {
            if (hour < 1 || hour > 12)
                return QTime();
            hour = hour % 12 + (half == QLatin1String("p") ? 12 : 0);
        }
        return QTime(hour, m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    };

    const QString value = text.trimmed();
    *date = QDate();
    *time = QTime();
    if (value.isEmpty())
        return false;
    // date, time, or both with a blank or a "T" between them
    qsizetype gap = value.indexOf(QLatin1Char('T'));
    if (gap < 0)
        gap = value.indexOf(QLatin1Char(' '));
    if (gap > 0) {
        const QDate d = readDate(value.left(gap).trimmed());
        const QTime t = readTime(value.mid(gap + 1).trimmed());
        if (d.isValid() && t.isValid()) {
            *date = d;
            *time = t;
            return true;
        }
    }
    *date = readDate(value);
    if (date->isValid())
        return true;
    *time = readTime(value);
    return time->isValid();
}

bool IsCodeTypeName(const QString &text)
{
    static const QSet<QString> names{
        QStringLiteral("code128"),   QStringLiteral("code39"),     QStringLiteral("code93"),
        QStringLiteral("code11"),    QStringLiteral("code32"),     QStringLiteral("codabar"),
        QStringLiteral("ean13"),     QStringLiteral("ean8"),       QStringLiteral("ean128"),
        QStringLiteral("upca"),      QStringLiteral("upce"),       QStringLiteral("upce0"),
        QStringLiteral("upce1"),     QStringLiteral("qrcode"),     QStringLiteral("qr"),
        QStringLiteral("microqr"),   QStringLiteral("datamatrix"), QStringLiteral("pdf417"),
        QStringLiteral("micropdf417"), QStringLiteral("aztec"),    QStringLiteral("itf"),
        QStringLiteral("itf14"),     QStringLiteral("i2of5"),      QStringLiteral("interleaved2of5"),
        QStringLiteral("d25"),       QStringLiteral("iata"),       QStringLiteral("msi"),
        QStringLiteral("gs1128"),    QStringLiteral("gs1databar"), QStringLiteral("gs1databarexpanded"),
        QStringLiteral("gs1databarlimited"), QStringLiteral("databar"), QStringLiteral("rss14"),
        QStringLiteral("rsslimited"), QStringLiteral("rssexpanded"), QStringLiteral("maxicode"),
        QStringLiteral("code39fullascii"), QStringLiteral("isbn"), QStringLiteral("isbt128"),
        QStringLiteral("bookland"),  QStringLiteral("postnet"),    QStringLiteral("trioptic"),
        QStringLiteral("triopticcode39"), QStringLiteral("ean13+2"), QStringLiteral("ean13+5")};
    return names.contains(simplifiedName(text)) || Cs1504::codeTypeOf(text) >= 0;
}

Content Read(const QByteArray &bytes)
{
    QString encoding;
    const QString text = Decode(bytes, &encoding);
    QList<Line> lines;
    int number = 0;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        ++number;
        if (!line.trimmed().isEmpty())
            lines.append({number, line});
    }
    Content content;
    const auto finish = [&](Content read) {
        read.encoding = encoding;
        read.lines = int(lines.size());
        return read;
    };
    if (lines.isEmpty())
        return finish(content);

    for (const QChar separator : {QChar(u'\t'), QChar(u';'), QChar(u',')}) {
        const bool used = std::any_of(lines.cbegin(), lines.cend(),
                                      [&](const Line &line) { return line.text.contains(separator); });
        if (!used)
            continue;
        QList<QStringList> rows;
        for (const Line &line : lines) {
            const Split split = splitFields(line.text, separator);
            rows << (split.open ? QStringList() : split.fields);
        }
        QList<Column> columns = headerColumns(rows.first());
        const bool header = !columns.isEmpty() && columns.size() > 1;
        if (!header) {
            // the field count most lines have
            std::map<qsizetype, int> counts;
            for (const QStringList &row : rows)
                ++counts[row.size()];
            const auto most = std::max_element(counts.cbegin(), counts.cend(),
                                               [](const auto &a, const auto &b) { return a.second < b.second; });
            const int fieldCount = int(most->first);
            if (fieldCount < 2 || most->second * 2 < int(rows.size()))
                continue;
            QList<QStringList> regular;
            for (const QStringList &row : rows) {
                if (row.size() == fieldCount)
                    regular << row;
            }
            columns = columnsByContent(regular, fieldCount);
            if (columns.isEmpty())
                continue;
        }
        return finish(readFields(lines, separator, columns, header));
    }
    return finish(readPlain(lines));
}

QString Content::layoutText() const
{
    QString text = separator.isNull()
                       ? QStringLiteral("ein Barcode je Zeile")
                       : QStringLiteral("Felder getrennt durch %1: %2")
                             .arg(separatorName(separator), columnNames.join(QStringLiteral(" | ")));
    if (header)
        text += QStringLiteral(", erste Zeile mit Spaltennamen");
    return text + QStringLiteral(", Zeichensatz %1").arg(encoding);
}

} // namespace BarcodeFile
