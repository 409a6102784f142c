/*
 * Turns the bytes of a scanner or spreadsheet export into scan records with quantities, guessing
 * what the user has not fixed through a Choice. Read decodes the bytes (Decode), splits them into
 * non-blank numbered lines, then tries tab, semicolon and comma in turn through readSeparated,
 * falling back to readPlain with one barcode per line. readSeparated takes column roles from a
 * header line (headerColumns) or from the values (columnsByContent); readFields then reads every
 * line in that Layout, sorting it into records, unreadable lines or lines over the quantity limit.
 * ReadStamp serves header detection, column guessing and record reading alike, and
 * Content::positions expands each record by its quantity.
 */
#include "core/scanner/BarcodeFile.h"

#include "core/scanner/Cs1504Protocol.h"
#include "core/app/Cp1252.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <map>

namespace BarcodeFile {

namespace {

// A non-blank line of the decoded text; its number counts blank lines too, so messages name the
// line as an editor shows it.
struct Line
{
    int number = 0;
    QString text;
};

// What splitFields makes of one line.
struct Split
{
    QStringList fields;
    bool open = false; // a quote was not closed
};

// The blanks that splitFields drops after a closing quote; trimming of unquoted fields uses
// QString::trimmed instead.
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0xA0); }

// Fields of LINE at SEPARATOR; a field that starts with a double quote runs
// to the closing one, "" inside it standing for one quote. Blanks around an
// unquoted field, and after a closing quote, are no part of the field.
Split splitFields(const QString &line, QChar separator)
{
    // Example at ';': the line `  "a""b" ;x` gives the fields `a"b` and `x`: the leading blanks
    // are dropped when the quote opens, the doubled quote becomes one, and the blank after the
    // closing quote is skipped.
    Split split;
    QString field;
    // True while inside a quoted section.
    bool quoted = false;
    // The current field began with a quote: it is kept untrimmed, and no second quote can open it
    // again.
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote; the index skips its second
                // half.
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
            // Drops the blanks that stood before the opening quote.
            field.clear();
        } else if (!separator.isNull() && c == separator) {
            split.fields << (wasQuoted ? field : field.trimmed());
            field.clear();
            wasQuoted = false;
        } else if (!(wasQuoted && isBlank(c))) {
            field += c;
        }
    }
    // A line ending inside quotes is marked open: readFields rejects it and readSeparated counts
    // it as a row with no fields.
    split.open = quoted;
    split.fields << (wasQuoted ? field : field.trimmed());
    return split;
}

// Lower-cases the text and removes whitespace and the characters - _ . # / ( ), so "Artikel-Nr."
// becomes "artikelnr" and matches the sets below.
QString simplifiedName(const QString &text)
{
    QString name = text.toLower();
    name.remove(QRegularExpression(QStringLiteral("[\\s\\-_.#/()]")));
    return name;
}

// The role a header name stands for. The sets are tried in the order barcode, quantity, stamp,
// type; *known is true for any of them and for the names in the unused set, false for a name in
// none, which also gives Unused.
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
        QStringLiteral("barcodevalue"), QStringLiteral("barcodeinhalt"), QStringLiteral("codeinhalt"),
        QStringLiteral("sku"),         QStringLiteral("item"),         QStringLiteral("article"),
        QStringLiteral("artnr"),       QStringLiteral("itemcode"),     QStringLiteral("itemnumber")};
    static const QSet<QString> quantity{
        QStringLiteral("menge"),  QStringLiteral("anzahl"),   QStringLiteral("stück"),  QStringLiteral("stueck"),
        QStringLiteral("stk"),    QStringLiteral("count"),    QStringLiteral("qty"),    QStringLiteral("quantity"),
        QStringLiteral("amount"), QStringLiteral("anz")};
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
    // names of fields this program leaves alone; they make a first line a header too
    static const QSet<QString> unused{
        QStringLiteral("no"),       QStringLiteral("nr"),         QStringLiteral("index"),
        QStringLiteral("id"),       QStringLiteral("notes"),      QStringLiteral("note"),
        QStringLiteral("notiz"),    QStringLiteral("bemerkung"),  QStringLiteral("comment"),
        QStringLiteral("kommentar"), QStringLiteral("name"),      QStringLiteral("description"),
        QStringLiteral("beschreibung"), QStringLiteral("bezeichnung"), QStringLiteral("device"),
        QStringLiteral("gerät"),    QStringLiteral("user"),       QStringLiteral("benutzer"),
        QStringLiteral("location"), QStringLiteral("ort"),        QStringLiteral("lager"),
        QStringLiteral("lagerort"), QStringLiteral("lagerplatz"), QStringLiteral("latitude"),
        QStringLiteral("longitude")};
    const QString name = simplifiedName(field);
    *known = true;
    if (barcode.contains(name))
        return Column::Barcode;
    if (quantity.contains(name))
        return Column::Quantity;
    if (stamp.contains(name))
        return Column::Stamp;
    if (type.contains(name))
        return Column::CodeType;
    *known = unused.contains(name);
    return Column::Unused;
}

// Column roles guessed for one layout; certain is false when the user has to settle the barcode
// column.
struct Found
{
    QList<Column> columns;
    bool certain = true;
    QString why; // when not certain
};

// Turns 0-based column indices into the 1-based German text of the messages: {0} gives "Spalte 1",
// {0, 2, 4} gives "Spalten 1, 3 und 5".
QString columnList(const QList<int> &columns)
{
    QStringList numbers;
    for (int c : columns)
        numbers << QString::number(c + 1);
    if (numbers.size() == 1)
        return QStringLiteral("Spalte %1").arg(numbers.first());
    const QString last = numbers.takeLast();
    return QStringLiteral("Spalten %1 und %2").arg(numbers.join(QStringLiteral(", ")), last);
}

// The columns a first line FIELDS names, when it is a header: at least one
// of its names is known. Unknown names are simply not used.
std::optional<Found> headerColumns(const QStringList &fields)
{
    Found found;
    int known = 0;
    QList<int> barcodes;
    // Four or more digits alone, as a barcode or article number would be.
    static const QRegularExpression number(QStringLiteral("^\\d{4,}$"));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // names are neither times nor long numbers: such a line is data
        // ("4006381333931;EAN;05.03.2026")
        QDate date;
        QTime time;
        // One such field is enough to reject the whole line as a header.
        if (ReadStamp(fields.at(i), &date, &time) || number.match(fields.at(i).trimmed()).hasMatch())
            return std::nullopt;
        bool isKnown = false;
        Column column = headerColumn(fields.at(i), &isKnown);
        // Known unused names count too, so "Nr;Bemerkung" still makes a header even though no
        // barcode column is named.
        known += isKnown;
        if (column == Column::Barcode)
            barcodes << int(i);
        else if ((column == Column::Quantity || column == Column::CodeType) && found.columns.contains(column))
            column = Column::Unused; // the first one counts
        found.columns << column;
    }
    // No known name at all: the caller falls back to guessing from the values.
    if (known == 0)
        return std::nullopt;
    // "Code" beside another barcode name is its type
    if (barcodes.size() > 1) {
        // Searches from the last barcode-like column backwards and turns at most one column named
        // exactly "Code" into the type column, only while there is none yet; "EAN;Code" thus gives
        // a barcode and a type column.
        for (qsizetype b = barcodes.size() - 1; b >= 0; --b) {
            if (simplifiedName(fields.at(barcodes.at(b))) == QLatin1String("code") &&
                !found.columns.contains(Column::CodeType)) {
                found.columns[barcodes.at(b)] = Column::CodeType;
                barcodes.removeAt(b);
                break;
            }
        }
    }
    // All barcode-like columns after the first become Unused, so at most one column is Barcode;
    // the message below still lists them all.
    for (qsizetype b = 1; b < barcodes.size(); ++b)
        found.columns[barcodes.at(b)] = Column::Unused;
    if (barcodes.size() > 1) {
        found.certain = false;
        found.why = QStringLiteral("Die erste Zeile nennt mehrere Spalten, die der Barcode sein können (%1).")
                        .arg(columnList(barcodes));
    } else if (barcodes.isEmpty()) {
        found.certain = false;
        found.why = QStringLiteral("Die erste Zeile nennt keine Spalte mit dem Barcode.");
    }
    return found;
}

// One to three digits with no sign, such as a quantity or a running number.
bool isSmallNumber(const QString &value)
{
    static const QRegularExpression number(QStringLiteral("^\\d{1,3}$"));
    return number.match(value).hasMatch();
}

// The columns that the values of ROWS (each with FIELDCOUNT fields) show.
// Columns holding the same text as an earlier one on every line count as
// one; a column with one text on every line (a device or session) is no
// barcode beside another that can be; a column of small numbers may be a
// quantity or a running number and is left to the user.
Found columnsByContent(const QList<QStringList> &rows, int fieldCount)
{
    // The kinds are decided in this order: Empty, Stamp and Type first, then Same, then Running or
    // Small, then Constant; a column left Candidate may be the barcode.
    enum Kind { Empty, Stamp, Type, Same, Constant, Running, Small, Candidate };
    QList<Kind> kinds;
    // Transposes the rows into one value list per column; every row must have at least fieldCount
    // fields.
    QList<QStringList> values(fieldCount);
    for (int c = 0; c < fieldCount; ++c) {
        for (const QStringList &row : rows)
            values[c] << row.at(c).trimmed();
    }
    for (int c = 0; c < fieldCount; ++c) {
        int filled = 0;
        int stamps = 0;
        int types = 0;
        bool small = true;
        QSet<QString> distinct;
        // Empty values count for nothing, so a column with a few gaps is judged by its filled
        // values.
        for (const QString &value : values.at(c)) {
            if (value.isEmpty())
                continue;
            ++filled;
            distinct.insert(value);
            QDate date;
            QTime time;
            if (ReadStamp(value, &date, &time))
                ++stamps;
            else if (IsCodeTypeName(value))
                ++types;
            // Stays true only if every non-empty value is a small number.
            small = small && isSmallNumber(value);
        }
        Kind kind = Candidate;
        if (filled == 0)
            kind = Empty; // a separator at the end of every line
        else if (stamps * 2 > filled)
            kind = Stamp;
        else if (types * 2 > filled)
            kind = Type;
        if (kind == Candidate) {
            // The comparison covers the whole trimmed list including empty values, so two columns
            // count as one only when they agree on every line.
            for (int earlier = 0; earlier < c; ++earlier) {
                if (kinds.at(earlier) != Empty && values.at(earlier) == values.at(c)) {
                    kind = Same;
                    break;
                }
            }
        }
        if (kind == Candidate && small) {
            // Only an unbroken +1 sequence over more than two lines is Running: 1, 2, 3 is
            // Running, while 5, 6 or 1, 3, 4 stay Small. Empty values read as 0 and break the
            // sequence.
            bool running = values.at(c).size() > 2; // two numbers in a row may be chance
            for (qsizetype i = 1; running && i < values.at(c).size(); ++i)
                running = values.at(c).at(i).toInt() == values.at(c).at(i - 1).toInt() + 1;
            kind = running ? Running : Small;
        }
        // With a single row every column would have one distinct value, so Constant needs more
        // than one row; small numbers repeated on every line are already Small.
        if (kind == Candidate && distinct.size() == 1 && rows.size() > 1)
            kind = Constant;
        kinds << kind;
    }

    QList<int> candidates;
    QList<int> constants;
    QList<int> smalls;
    for (int c = 0; c < fieldCount; ++c) {
        if (kinds.at(c) == Candidate)
            candidates << c;
        else if (kinds.at(c) == Constant)
            constants << c;
        else if (kinds.at(c) == Small)
            smalls << c;
    }
    // a file of one barcode scanned again and again
    if (candidates.isEmpty() && constants.size() == 1)
        candidates = constants;

    Found found;
    // Only Stamp and Type get a role here; Same, Running, Small, Constant and Empty columns all
    // start as Unused.
    for (int c = 0; c < fieldCount; ++c) {
        switch (kinds.at(c)) {
        case Stamp: found.columns << Column::Stamp; break;
        case Type: found.columns << Column::CodeType; break;
        default: found.columns << Column::Unused; break;
        }
    }
    if (candidates.size() == 1)
        found.columns[candidates.first()] = Column::Barcode;
    // Small-number columns make the result uncertain only when there is exactly one candidate,
    // since otherwise another message already applies.
    if (candidates.size() > 1) {
        found.certain = false;
        found.why = QStringLiteral("Mehrere Spalten können der Barcode sein (%1).").arg(columnList(candidates));
    } else if (candidates.isEmpty()) {
        found.certain = false;
        found.why = QStringLiteral("Keine Spalte sieht wie ein Barcode aus.");
    } else if (!smalls.isEmpty()) {
        found.certain = false;
        found.why = QStringLiteral("%1 enthält nur kleine Zahlen: eine Menge, eine Nummer oder Teil des Barcodes?")
                        .arg(columnList(smalls));
    }
    return found;
}

// The date and time parts gathered from one line; either may be invalid.
struct Stamp
{
    QDate date;
    QTime time;
};

// German formats: a date of 5 March 2026 and a time of 14:07:09 give "05.03.2026 14:07:09"; no
// valid part gives "".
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

// A stamp column is named by the parts its sampled values held, "Datum/Uhrzeit" when none were
// sampled; unused columns get the parenthesised name, unlike RoleName.
QString columnName(Column column, const QList<Stamp> &stamps)
{
    if (column != Column::Stamp)
        return column == Column::Unused ? QStringLiteral("(nicht verwendet)") : RoleName(column);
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

// Any separator other than tab or semicolon is called a comma.
QString separatorName(QChar separator)
{
    if (separator == QLatin1Char('\t'))
        return QStringLiteral("Tabulator");
    if (separator == QLatin1Char(';'))
        return QStringLiteral("Semikolon");
    return QStringLiteral("Komma");
}

// At most 60 characters, with control characters other than tab shown as U+FFFD and an ellipsis
// when the text was longer.
QString badExcerpt(const QString &text)
{
    QString shown;
    for (const QChar c : text.left(60))
        shown += c.unicode() < 0x20 && c != QLatin1Char('\t') ? QChar(0xFFFD) : c;
    return text.size() > 60 ? shown + QStringLiteral("…") : shown;
}

// The quantity in FIELD: a whole number (Excel may write "5.0"); 0 when
// there is none.
qint64 readQuantity(const QString &field)
{
    // Optional plus, 1 to 12 digits and an optional fraction of zeros after a point or comma:
    // "5.0" gives 5, "+3" gives 3, "2,00" gives 2, while "1.5", "-1", "abc" and "" give 0, as does
    // "0".
    static const QRegularExpression whole(QStringLiteral("^\\+?(\\d{1,12})(?:[.,]0+)?$"));
    const QRegularExpressionMatch m = whole.match(field.trimmed());
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// Reads the LINES in LAYOUT. The first line is left out when it is a header.
Content readFields(const QList<Line> &lines, const Layout &layout)
{
    Content content;
    content.layout = layout;
    const QList<Column> &columns = layout.columns;
    // -1 when no column is the barcode.
    const qsizetype barcodeColumn = columns.indexOf(Column::Barcode);
    // At most 50 stamps are kept for each column; they only serve columnName.
    QHash<qsizetype, QList<Stamp>> stampsSeen; // a few of each column, to name it
    for (qsizetype i = layout.header ? 1 : 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        // Records the line number, a shortened excerpt and a German reason in unreadable.
        const auto bad = [&](const QString &reason) { content.unreadable.append({line.number, badExcerpt(line.text), reason}); };
        // A line with NUL characters is not read at all, since such text is most likely binary.
        if (line.text.contains(QChar(0))) {
            bad(QStringLiteral("enthält Nullzeichen (Datei beschädigt?)"));
            continue;
        }
        const Split split = splitFields(line.text, layout.separator);
        if (split.open) {
            bad(QStringLiteral("Anführungszeichen nicht geschlossen"));
            continue;
        }
        // some apps end every line with a separator
        const bool onlyEmptyBeyond = std::all_of(split.fields.cbegin() + std::min(split.fields.size(), columns.size()),
                                                 split.fields.cend(), [](const QString &f) { return f.isEmpty(); });
        if (split.fields.size() < columns.size() || !onlyEmptyBeyond) {
            bad(QStringLiteral("%1 Felder statt %2").arg(split.fields.size()).arg(columns.size()));
            continue;
        }
        // The examples come from the first line with enough fields, even if that line is rejected
        // below.
        if (content.examples.isEmpty())
            content.examples = split.fields.mid(0, columns.size());
        // Without a barcode column no records and no field errors come from any line; only the
        // stamps are sampled.
        if (barcodeColumn < 0) {
            // nothing to read until a column is the barcode; the times name their columns
            for (qsizetype c = 0; c < columns.size(); ++c) {
                QDate date;
                QTime time;
                if (columns.at(c) == Column::Stamp && stampsSeen[c].size() < 50 &&
                    ReadStamp(split.fields.at(c), &date, &time))
                    stampsSeen[c].append({date, time});
            }
            continue;
        }
        ScanRecord record;
        Stamp stamp;
        // A line counts once when there is no quantity column.
        qint64 quantity = 1;
        bool readable = true;
        // Reading stops at the first bad field, so each line reports at most one reason.
        for (qsizetype c = 0; c < columns.size() && readable; ++c) {
            const QString &field = split.fields.at(c);
            switch (columns.at(c)) {
            case Column::Barcode:
                // The barcode is kept as splitFields left it: unquoted fields trimmed, quoted ones
                // with their inner blanks.
                record.barcode = field;
                break;
            case Column::Quantity:
                quantity = readQuantity(field);
                if (quantity <= 0) {
                    bad(field.trimmed().isEmpty()
                            ? QStringLiteral("keine Menge")
                            : QStringLiteral("Menge \"%1\" ist keine Zahl von 1 bis %2")
                                  .arg(badExcerpt(field.trimmed()))
                                  .arg(MaxQuantity));
                    readable = false;
                }
                break;
            case Column::CodeType:
                record.codeType = field.trimmed();
                break;
            // An empty stamp field is allowed; with several stamp columns their parts merge, later
            // valid parts replacing earlier ones.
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
        // A blank barcode is checked only after the other fields, so a bad quantity or stamp is
        // reported first.
        if (record.barcode.trimmed().isEmpty()) {
            bad(QStringLiteral("kein Barcode in Spalte %1").arg(barcodeColumn + 1));
            continue;
        }
        // Lines over the limit go to overLimit rather than unreadable, kept apart from unreadable
        // lines.
        if (quantity > MaxQuantity) {
            content.overLimit.append({line.number, badExcerpt(line.text),
                                      QStringLiteral("Menge %1 ist größer als %2").arg(quantity).arg(MaxQuantity)});
            continue;
        }
        record.timeStamp = stampText(stamp);
        content.records << record;
        content.quantities << int(quantity);
        content.recordLines << line.number;
    }
    // One role name for each column, in column order.
    for (qsizetype c = 0; c < columns.size(); ++c)
        content.roleNames << columnName(columns.at(c), stampsSeen.value(c));
    return content;
}

// The field count most ROWS have, and how many have it.
std::pair<int, int> usualFieldCount(const QList<QStringList> &rows)
{
    // Ties go to the smaller field count, since the map is ordered by count and max_element keeps
    // the first maximum: rows of sizes 3, 3, 4, 4, 1 give {3, 2}. ROWS must not be empty.
    std::map<qsizetype, int> counts;
    for (const QStringList &row : rows)
        ++counts[row.size()];
    const auto most = std::max_element(counts.cbegin(), counts.cend(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    return {int(most->first), most->second};
}

// Whether the first line of a one-column file is a header, when the user has not said.
bool plainHeader(const QList<Line> &lines)
{
    // A lone first line that names the column ("Barcode") is no barcode.
    if (lines.size() < 2)
        return false;
    bool known = false;
    // The trimmed line has to be a single barcode name such as "Barcode" or "EAN"; a quantity or
    // stamp name does not count.
    return headerColumn(lines.first().text.trimmed(), &known) == Column::Barcode && known;
}

} // namespace

// The user-facing German name of a role; a stamp column is always "Datum" here, whereas columnName
// refines it.
QString RoleName(Column column)
{
    switch (column) {
    case Column::Barcode: return QStringLiteral("Barcode");
    case Column::Quantity: return QStringLiteral("Menge");
    case Column::Stamp: return QStringLiteral("Datum");
    case Column::CodeType: return QStringLiteral("Code-Typ");
    case Column::Unused: break;
    }
    return QStringLiteral("nicht verwendet");
}

// Decoding is tried in this order: a UTF-8 or UTF-16 byte order mark, UTF-16 recognised by its
// zero bytes, strict UTF-8, and Windows-1252 last. ENCODING receives the name of the one used.
QString Decode(const QByteArray &bytes, QString *encoding)
{
    // The mark is stripped so it does not end up in the first field.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *encoding = QStringLiteral("UTF-8");
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        *encoding = QStringLiteral("UTF-16");
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    // UTF-16 without a byte order mark: every other byte of its ASCII text
    // is zero (the second in little-endian order, the first in big-endian).
    if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
        for (const bool little : {true, false}) {
            qsizetype ascii = 0;
            bool fits = true;
            // A pair whose low byte is ASCII must have a zero high byte, a pair of two zero bytes
            // rejects the guess, and other pairs pass. "A\0B\0" reads as little-endian; plain
            // ASCII such as "AB" fails since its high byte is not zero.
            for (qsizetype i = 0; fits && i + 1 < bytes.size(); i += 2) {
                const uchar low = uchar(bytes.at(little ? i : i + 1));
                const uchar high = uchar(bytes.at(little ? i + 1 : i));
                if (low > 0 && low < 0x80) {
                    fits = high == 0;
                    ++ascii;
                } else if (low == 0 && high == 0) {
                    fits = false; // a NUL character: no text
                }
            }
            // At least half the pairs must be ASCII characters; little-endian is tried before
            // big-endian.
            if (fits && ascii * 2 >= bytes.size() / 2) {
                *encoding = QStringLiteral("UTF-16");
                QStringDecoder utf16(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
                return utf16.decode(bytes);
            }
        }
    }
    // Plain ASCII passes here as UTF-8; any invalid sequence sends the whole text to Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        *encoding = QStringLiteral("UTF-8");
        return text;
    }
    *encoding = QStringLiteral("Windows-1252");
    return Cp1252::decode(bytes);
}

// Reads a date, a time or both from TEXT; both outputs are cleared first and hold whatever was
// read, and the result is true when either is valid.
bool ReadStamp(const QString &text, QDate *date, QTime *time)
{
    // Day.month.year with a two- or four-digit year, as in "5.3.26".
    static const QRegularExpression germanDate(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})$"));
    static const QRegularExpression isoDate(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression slashDate(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})$"));
    static const QRegularExpression dashDate(QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d{4})$"));
    static const QRegularExpression namedDate(
        QStringLiteral("^(\\p{L}{3,9})\\.?\\s+(\\d{1,2}),?\\s+(\\d{4})$"));
    static const QRegularExpression clock(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,:]\\d{1,9})?)?(?:\\s*([AaPp])\\.?[Mm]\\.?)?"
                       "(?:\\s*(?:Z|UTC|GMT|[+-]\\d{2}:?\\d{2}))?$"));
    static const QRegularExpression epoch(QStringLiteral("^\\d{10}(\\d{3})?$"));

    // Two-digit years are taken as 20xx: "26" gives 2026.
    const auto year = [](const QString &digits) {
        const int value = digits.toInt();
        return digits.size() == 2 ? 2000 + value : value;
    };
    // Matches the first three letters against English and German abbreviations, plus "mrz": "März"
    // gives 3, "Sept" gives 9, an unknown name gives 0.
    const auto month = [](const QString &name) {
        static const QStringList english{"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
        static const QStringList german{"jan", "feb", "mär", "apr", "mai", "jun",
                                        "jul", "aug", "sep", "okt", "nov", "dez"};
        const QString start = name.left(3).toLower();
        qsizetype index = english.indexOf(start);
        if (index < 0)
            index = german.indexOf(start);
        if (index < 0 && start == QLatin1String("mrz"))
            index = 2;
        return int(index + 1);
    };
    // Trailing commas are dropped, as in "March 5, 2026,"; numbers out of range give an invalid
    // QDate, so the caller tries other readings.
    const auto readDate = [&](QString part) -> QDate {
        while (part.endsWith(QLatin1Char(',')))
            part.chop(1);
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
        // Forms such as "March 5, 2026" or "Mär. 5 2026".
        if ((m = namedDate.match(part)).hasMatch() && month(m.captured(1)) > 0)
            return QDate(m.captured(3).toInt(), month(m.captured(1)), m.captured(2).toInt());
        return QDate();
    };
    // Fractions of seconds and a zone suffix are accepted and ignored; an hour or minute out of
    // range gives an invalid QTime.
    const auto readTime = [&](const QString &part) -> QTime {
        const QRegularExpressionMatch m = clock.match(part);
        if (!m.hasMatch())
            return QTime();
        int hour = m.captured(1).toInt();
        const QString half = m.captured(4).toLower();
        if (!half.isEmpty()) {
            if (hour < 1 || hour > 12)
                return QTime();
            // "12:30 AM" gives 0:30, "12:30 PM" gives 12:30 and "1:05 pm" gives 13:05; hours 0 or
            // above 12 with AM/PM are rejected above.
            hour = hour % 12 + (half == QLatin1String("p") ? 12 : 0);
        }
        return QTime(hour, m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    };

    QString value = text.trimmed();
    // U+202F is the narrow no-break space.
    value.replace(QChar(0x202F), QLatin1Char(' ')); // before "PM" on newer phones
    value.replace(QChar(0xA0), QLatin1Char(' '));
    *date = QDate();
    *time = QTime();
    if (value.isEmpty())
        return false;
    // seconds or milliseconds since 1970, for the years 2014 to 2039 only:
    // other long numbers are barcodes
    if (epoch.match(value).hasMatch()) {
        const qint64 number = value.toLongLong();
        const bool millis = value.size() == 13;
        const qint64 seconds = millis ? number / 1000 : number;
        if (seconds < 1400000000 || seconds >= 2200000000)
            return false;
        // Converted to local time, and milliseconds are dropped from the time.
        const QDateTime at = millis ? QDateTime::fromMSecsSinceEpoch(number) : QDateTime::fromSecsSinceEpoch(number);
        *date = at.date();
        *time = QTime(at.time().hour(), at.time().minute(), at.time().second());
        return true;
    }
    // a date, a time, or both with blanks or a "T" between them
    static const QRegularExpression gaps(QStringLiteral("T|\\s+"));
    // Each "T" or run of blanks is tried as the split between a date on the left and a time on the
    // right: in "March 5, 2026 2:30 PM" the splits after "March" and "5," fail and the one after
    // "2026" succeeds.
    qsizetype from = 0;
    QRegularExpressionMatch gap;
    while ((gap = gaps.match(value, from)).hasMatch()) {
        const QDate d = readDate(value.left(gap.capturedStart()).trimmed());
        const QTime t = readTime(value.mid(gap.capturedEnd()).trimmed());
        if (d.isValid() && t.isValid()) {
            *date = d;
            *time = t;
            return true;
        }
        from = gap.capturedEnd();
    }
    *date = readDate(value);
    if (date->isValid())
        return true;
    *time = readTime(value);
    return time->isValid();
}

// Normalised as header names are, so "EAN-13" matches "ean13"; names Cs1504::codeTypeOf maps to a
// non-negative code are accepted too.
bool IsCodeTypeName(const QString &text)
{
    static const QSet<QString> names{
        QStringLiteral("code128"),   QStringLiteral("code39"),     QStringLiteral("code93"),
        QStringLiteral("code11"),    QStringLiteral("code32"),     QStringLiteral("codabar"),
        QStringLiteral("ean13"),     QStringLiteral("ean8"),       QStringLiteral("ean128"),
        QStringLiteral("upca"),      QStringLiteral("upce"),       QStringLiteral("upce0"),
        QStringLiteral("upce1"),     QStringLiteral("qrcode"),     QStringLiteral("qr"),
        QStringLiteral("microqr"),   QStringLiteral("microqrcode"), QStringLiteral("rmqrcode"),
        QStringLiteral("datamatrix"), QStringLiteral("pdf417"),
        QStringLiteral("micropdf417"), QStringLiteral("aztec"),    QStringLiteral("itf"),
        QStringLiteral("itf14"),     QStringLiteral("i2of5"),      QStringLiteral("interleaved2of5"),
        QStringLiteral("d25"),       QStringLiteral("iata"),       QStringLiteral("msi"),
        QStringLiteral("gs1128"),    QStringLiteral("gs1databar"), QStringLiteral("gs1databarexpanded"),
        QStringLiteral("gs1databarlimited"), QStringLiteral("databar"), QStringLiteral("databaromni"),
        QStringLiteral("databarstk"), QStringLiteral("databarltd"), QStringLiteral("databarexp"),
        QStringLiteral("databarexpanded"), QStringLiteral("databarexpstk"), QStringLiteral("rss14"),
        QStringLiteral("rsslimited"), QStringLiteral("rssexpanded"), QStringLiteral("maxicode"),
        QStringLiteral("code39fullascii"), QStringLiteral("code39ext"), QStringLiteral("pzn"),
        QStringLiteral("dxfilmedge"), QStringLiteral("telepen"),   QStringLiteral("telepenalpha"),
        QStringLiteral("telepennumeric"), QStringLiteral("isbn"),  QStringLiteral("isbt128"),
        QStringLiteral("bookland"),  QStringLiteral("postnet"),    QStringLiteral("trioptic"),
        QStringLiteral("triopticcode39"), QStringLiteral("ean13+2"), QStringLiteral("ean13+5")};
    return names.contains(simplifiedName(text)) || Cs1504::codeTypeOf(text) >= 0;
}

namespace {

// The layout of LINES at SEPARATOR as found, with what CHOICE fixes; null
// when the separator does not fit the lines.
std::optional<Content> readSeparated(const QList<Line> &lines, QChar separator, const Choice &choice)
{
    // Rows with an unclosed quote become empty rows, so they count against the usual field count
    // instead of being ignored.
    QList<QStringList> rows;
    for (const Line &line : lines) {
        const Split split = splitFields(line.text, separator);
        rows << (split.open ? QStringList() : split.fields);
    }
    Found found;
    Layout layout;
    layout.separator = separator;
    // The header guess is skipped only when the user has ruled out a header.
    const std::optional<Found> named =
        choice.header == std::optional<bool>(false) ? std::nullopt : headerColumns(rows.first());
    // A header found on a one-field line is used only when the user asked for a header; such lines
    // otherwise go to the value guess.
    if (named && (rows.first().size() > 1 || choice.header)) {
        found = *named;
        layout.header = true;
    } else {
        const auto [fieldCount, withCount] = usualFieldCount(rows);
        // A separator the user did not choose must give at least two fields on at least half the
        // rows: with 10 lines of which 4 have 3 fields, 8 < 10 rejects it.
        if (!choice.separator && (fieldCount < 2 || withCount * 2 < int(rows.size())))
            return std::nullopt;
        layout.header = choice.header.value_or(false);
        QList<QStringList> regular;
        // Only rows with the usual field count are analysed, so stray lines cannot shift the
        // columns.
        for (qsizetype i = layout.header ? 1 : 0; i < rows.size(); ++i) {
            if (rows.at(i).size() == fieldCount)
                regular << rows.at(i);
        }
        // Happens when no row has the usual count after the header is skipped; the first row then
        // sets the width.
        if (regular.isEmpty())
            regular << rows.first();
        found = columnsByContent(regular, int(regular.first().size()));
    }
    layout.columns = found.columns;
    // Columns the user chose apply only when their count still matches; then exactly one Barcode
    // column makes the layout certain.
    if (choice.columns && choice.columns->size() == layout.columns.size()) {
        layout.columns = *choice.columns;
        found.certain = layout.columns.count(Column::Barcode) == 1;
        found.why = found.certain ? QString() : QStringLiteral("Keine Spalte ist als Barcode gewählt.");
    }
    Content content = readFields(lines, layout);
    content.certain = found.certain;
    content.whyUncertain = found.why;
    // Header names become column names; missing or blank ones are "Spalte N", 1-based.
    const QStringList names = layout.header ? rows.first() : QStringList();
    for (qsizetype c = 0; c < layout.columns.size(); ++c)
        content.columnNames << (c < names.size() && !names.at(c).trimmed().isEmpty()
                                    ? names.at(c).trimmed()
                                    : QStringLiteral("Spalte %1").arg(c + 1));
    return content;
}

// One barcode per line, the whole line being the barcode field.
Content readPlain(const QList<Line> &lines, const Choice &choice)
{
    Layout layout;
    layout.header = choice.header.value_or(plainHeader(lines));
    layout.columns = {Column::Barcode};
    Content content = readFields(lines, layout);
    content.columnNames << (layout.header ? lines.first().text.trimmed() : QStringLiteral("Spalte 1"));
    return content;
}

} // namespace

// Reads BYTES as a barcode file, with what CHOICE fixes taken as given.
Content Read(const QByteArray &bytes, const Choice &choice)
{
    QString encoding;
    const QString text = Decode(bytes, &encoding);
    QList<Line> lines;
    int number = 0;
    // CRLF, LF and CR endings are all accepted; the numbering counts blank lines.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        ++number;
        if (!line.trimmed().isEmpty())
            lines.append({number, line});
    }
    // Every result carries the encoding and the count of non-blank lines.
    const auto finish = [&](Content read) {
        read.encoding = encoding;
        read.lines = int(lines.size());
        return read;
    };
    // A file of blank lines gives an empty Content.
    if (lines.isEmpty())
        return finish(Content());

    if (choice.separator) {
        if (choice.separator->isNull())
            return finish(readPlain(lines, choice));
        // With a separator chosen readSeparated never returns null, so dereferencing is valid
        // here.
        return finish(*readSeparated(lines, *choice.separator, choice));
    }
    // The order settles ambiguous files: the first separator that occurs in some line and fits the
    // lines wins, so a tab beats a semicolon, which beats a comma inside the values.
    for (const QChar separator : {QChar(u'\t'), QChar(u';'), QChar(u',')}) {
        const bool used = std::any_of(lines.cbegin(), lines.cend(),
                                      [&](const Line &line) { return line.text.contains(separator); });
        if (!used)
            continue;
        if (std::optional<Content> content = readSeparated(lines, separator, choice))
            return finish(*content);
    }
    return finish(readPlain(lines, choice));
}

// Repeats each record as often as its quantity. LINENUMBERS, when given, receives the source line
// of each repeat in step; it is appended to, not cleared.
QList<ScanRecord> Content::positions(QList<int> *lineNumbers) const
{
    QList<ScanRecord> all;
    for (qsizetype i = 0; i < records.size(); ++i) {
        for (int n = 0; n < quantities.at(i); ++n) {
            all << records.at(i);
            if (lineNumbers)
                *lineNumbers << recordLines.at(i);
        }
    }
    return all;
}

// The sum of the quantities, equal to the size of positions().
int Content::positionCount() const
{
    int count = 0;
    for (int quantity : quantities)
        count += quantity;
    return count;
}

// A German summary such as "Felder getrennt durch Semikolon: Barcode | Menge, erste Zeile mit
// Spaltennamen, Zeichensatz UTF-8".
QString Content::layoutText() const
{
    QString text = layout.separator.isNull()
                       ? QStringLiteral("ein Barcode je Zeile")
                       : QStringLiteral("Felder getrennt durch %1: %2")
                             .arg(separatorName(layout.separator), roleNames.join(QStringLiteral(" | ")));
    if (layout.header)
        text += QStringLiteral(", erste Zeile mit Spaltennamen");
    return text + QStringLiteral(", Zeichensatz %1").arg(encoding);
}

} // namespace BarcodeFile
