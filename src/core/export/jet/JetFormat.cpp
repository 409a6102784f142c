/*
 * Implements the row, text, index-key, header-mask and date helpers declared in JetFormat.h.
 * encodeRow and decodeRow mirror each other. A row is a two-byte column count, then the
 * fixed-width area, then the variable-width data. After that come, read back from the end, the
 * end-of-data offset, the variable offsets in reverse, their count and finally the null mask.
 * Fixed fields go through the local fixedBytes and fixedValue, and text through encodeText and
 * decodeText. The index-key builders produce byte strings whose plain bytewise order is the sort
 * order, so callers can sort finished keys with ordinary byte comparison.
 */
#include "core/export/jet/JetFormat.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace jet {

// Width of the fixed area: the furthest end of any fixed column, not a sum of lengths. For
// example, columns at offset 0 (length 4) and offset 4 (length 8) give 12. Yes/No columns are
// skipped because their value lives only in the null mask. With no fixed columns the width is 0.
int TableLayout::fixedSize() const
{
    int size = 0;
    for (const Column &c : columns)
        if (c.isFixed() && c.type != TypeBool)
            size = std::max(size, c.fixedOffset + c.length);
    return size;
}

// Linear scan returning the first case-insensitive match, so of two names differing only in case
// the earlier column wins.
int TableLayout::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The one-byte form is chosen only when allowed, when the text has 3 to 1024 characters and when
// every character is in 1..0xFF. A 0 byte would read as the mode toggle, and characters above 0xFF
// need two bytes. Three characters already save a byte: "abc" gives FF FE 61 62 63 (5 bytes)
// instead of 6.
QByteArray encodeText(const QString &text, bool compressionAllowed)
{
    QByteArray out;
    bool compressible = compressionAllowed && text.size() > 2 && text.size() <= 1024;
    for (QChar ch : text)
        if (ch.unicode() == 0 || ch.unicode() > 0xFF) {
            compressible = false;
            break;
        }
    if (compressible) {
        out.reserve(text.size() + 2);
        out.append(char(0xFF));
        out.append(char(0xFE));
        for (QChar ch : text)
            out.append(char(ch.unicode()));
        return out;
    }
    out.reserve(text.size() * 2);
    for (QChar ch : text)
        add16(out, ch.unicode());
    return out;
}

// Without the FF FE prefix the bytes are plain UCS-2 and a trailing odd byte is dropped. With the
// prefix, decoding starts in one-byte mode and each 00 switches mode, so runs of one- and two-byte
// characters can alternate. A two-byte unit cut off by the end of the data is dropped.
QString decodeText(const QByteArray &bytes)
{
    QString out;
    if (bytes.size() >= 2 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xFE) {
        bool compressed = true;
        for (int i = 2; i < bytes.size();) {
            if (bytes[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out.append(QChar(quint8(bytes[i])));
                ++i;
            } else {
                if (i + 1 >= bytes.size())
                    break;
                out.append(QChar(u16(bytes, i)));
                i += 2;
            }
        }
        return out;
    }
    out.reserve(bytes.size() / 2);
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        out.append(QChar(u16(bytes, i)));
    return out;
}

namespace {

// Encodes V into exactly c.length zeroed bytes. Integers are cut to the column width by casts, so
// 300 in a Byte column keeps 300 & 0xFF = 44. Doubles and floats keep their IEEE bits, written low
// word first. Any other type copies the QVariant's bytes, truncated to the length or zero-padded.
QByteArray fixedBytes(const Column &c, const QVariant &v)
{
    QByteArray b(c.length, '\0');
    switch (c.type) {
    case TypeByte:
        b[0] = char(v.toInt());
        break;
    case TypeInt:
        put16(b, 0, quint16(qint16(v.toInt())));
        break;
    case TypeLong:
        put32(b, 0, quint32(qint32(v.toLongLong())));
        break;
    case TypeDouble:
    case TypeDateTime: {
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        put32(b, 0, quint32(bits));
        put32(b, 4, quint32(bits >> 32));
        break;
    }
    case TypeFloat: {
        const float f = v.toFloat();
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        put32(b, 0, bits);
        break;
    }
    default: {
        const QByteArray raw = v.toByteArray();
        b.replace(0, std::min<int>(raw.size(), b.size()), raw.left(b.size()));
    }
    }
    return b;
}

// Reverses fixedBytes for Byte, Int, Long, Double and DateTime, widening to qint64 with sign: Int
// FF FF reads as -1, while Byte FF reads as 255. Every other type comes back as its raw bytes.
QVariant fixedValue(const Column &c, const QByteArray &b)
{
    switch (c.type) {
    case TypeByte:
        return qint64(quint8(b[0]));
    case TypeInt:
        return qint64(qint16(u16(b, 0)));
    case TypeLong:
        return qint64(qint32(u32(b, 0)));
    case TypeDouble:
    case TypeDateTime: {
        const quint64 bits = quint64(u32(b, 0)) | quint64(u32(b, 4)) << 32;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    default:
        return b;
    }
}

} // namespace

// Builds the row front to back, with a trailer placed so that decodeRow can find it from the end.
// For one compressed Text column holding "abc" and no fixed columns: the count takes 2 bytes and
// the data 5 (offset 7). Then come the end offset 7, the start 2, the count 1 and one mask byte,
// 14 bytes in all.
QByteArray encodeRow(const TableLayout &layout, const QList<QVariant> &values)
{
    const int maskBytes = (layout.maxColumns + 7) / 8;
    QByteArray mask(maskBytes, '\0');
    QByteArray row;
    add16(row, quint16(layout.maxColumns));
    QByteArray fixed(layout.fixedSize(), '\0');
    // One slot per variable column of the layout; a column whose varIndex lies beyond them is
    // skipped at the check below.
    QList<QByteArray> var(layout.varColumns);
    QList<bool> varPresent(layout.varColumns, false);
    for (int i = 0; i < layout.columns.size(); ++i) {
        const Column &c = layout.columns[i];
        const QVariant &v = values.value(i);
        // A Yes/No column is stored only as its null-mask bit: set for true, clear for false or
        // NULL.
        if (c.type == TypeBool) {
            if (v.toBool())
                mask[c.number / 8] = char(mask[c.number / 8] | (1 << (c.number % 8)));
            continue;
        }
        // A clear mask bit is what marks NULL, so nothing is written for this column.
        if (!v.isValid() || v.isNull())
            continue;
        mask[c.number / 8] = char(mask[c.number / 8] | (1 << (c.number % 8)));
        if (c.isFixed()) {
            fixed.replace(c.fixedOffset, c.length, fixedBytes(c, v));
        } else if (c.varIndex < var.size()) {
            // Text and Memo are stored inline, compressed when extraFlags bit 0x01 allows it; any
            // other variable column stores the QVariant's bytes.
            var[c.varIndex] = c.type == TypeText || c.type == TypeMemo
                                  ? encodeText(v.toString(), c.extraFlags & 0x01)
                                  : v.toByteArray();
            varPresent[c.varIndex] = true;
        }
    }
    row.append(fixed);
    if (layout.varColumns > 0) {
        QList<quint16> starts;
        // Every slot gets a start offset even when empty, so an absent value has zero length: its
        // start equals the next start or the end offset.
        for (const QByteArray &data : var) {
            starts.append(quint16(row.size()));
            row.append(data);
        }
        add16(row, quint16(row.size())); // end of the variable data
        // Offsets count from the row's first byte; slot 0 is written last, so it sits right before
        // the count.
        for (int k = starts.size() - 1; k >= 0; --k)
            add16(row, starts[k]);
        add16(row, quint16(layout.varColumns));
    }
    // The mask comes last so decodeRow can take it with right(maskBytes).
    row.append(mask);
    return row;
}

// The column count at the front sizes the mask, and everything else is located backwards from the
// end. A row too short for count and mask, or whose trailer would start before the data, yields
// all values invalid, Yes/No included.
QList<QVariant> decodeRow(const TableLayout &layout, const QByteArray &row)
{
    QList<QVariant> out(layout.columns.size());
    if (row.size() < 2)
        return out;
    const int stored = u16(row, 0);
    const int maskBytes = (stored + 7) / 8;
    if (row.size() < 2 + maskBytes)
        return out;
    const QByteArray mask = row.right(maskBytes);
    int varCount = 0;
    QList<int> starts;
    int eod = 0;
    // The variable trailer is read only when the layout has variable columns and the row has room
    // for it.
    if (layout.varColumns > 0 && row.size() >= maskBytes + 4) {
        const int countAt = row.size() - maskBytes - 2;
        varCount = u16(row, countAt);
        const int eodAt = countAt - 2 * varCount - 2;
        if (eodAt < 2)
            return out;
        for (int k = 0; k < varCount; ++k)
            starts.append(u16(row, countAt - 2 - 2 * k));
        eod = u16(row, eodAt);
    }
    for (int i = 0; i < layout.columns.size(); ++i) {
        const Column &c = layout.columns[i];
        // Columns numbered at or beyond the stored count read as absent, so they come back NULL or
        // false.
        const bool present = c.number < stored && (quint8(mask[c.number / 8]) >> (c.number % 8)) & 1;
        if (c.type == TypeBool) {
            out[i] = present;
            continue;
        }
        if (!present)
            continue;
        if (c.isFixed()) {
            // Fixed offsets count from after the two-byte column count; a field running past the
            // row end stays NULL.
            if (2 + c.fixedOffset + c.length <= row.size())
                out[i] = fixedValue(c, row.mid(2 + c.fixedOffset, c.length));
        } else if (c.varIndex < varCount) {
            const int from = starts[c.varIndex];
            // The last slot ends at the end-of-data offset; a negative span gives empty data.
            const int to = c.varIndex + 1 < varCount ? starts[c.varIndex + 1] : eod;
            const QByteArray data = row.mid(from, std::max(0, to - from));
            // Only Text is decoded here; Memo and the other variable types come back as raw bytes.
            out[i] = c.type == TypeText ? QVariant(decodeText(data)) : QVariant(data);
        }
    }
    return out;
}

// Flipping the sign bit and writing big-endian makes bytewise order match signed order. After the
// leading 7F, -1 becomes 7F FF FF FF and 0 becomes 80 00 00 00.
QByteArray indexKeyLong(qint32 value)
{
    QByteArray k;
    k.append(char(0x7F));
    const quint32 v = quint32(value) ^ 0x80000000u;
    k.append(char(v >> 24));
    k.append(char(v >> 16));
    k.append(char(v >> 8));
    k.append(char(v));
    return k;
}

// Each character is lower-cased first, so case never changes the key. Digit d maps to 0x36 + 2d
// (0x36 to 0x48) and '_' maps to two bytes. Any other character throws Unsupported, so callers
// must restrict indexed text to these characters. The key ends with 01 00.
QByteArray indexKeyText(const QString &text)
{
    // Primary weights of the General sort order; case does not count.
    static const quint8 letters[26] = {0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59,
                                       0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66, 0x68, 0x69,
                                       0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};
    QByteArray k;
    k.append(char(0x7F));
    for (QChar ch : text) {
        const char16_t u = ch.toLower().unicode();
        if (u >= 'a' && u <= 'z')
            k.append(char(letters[u - 'a']));
        else if (u >= '0' && u <= '9')
            k.append(char(0x36 + 2 * (u - '0')));
        else if (u == '_') {
            k.append(char(0x2B));
            k.append(char(0x03));
        } else
            throw JetError(JetError::Unsupported,
                           QStringLiteral("Zeichen '%1' kann nicht indiziert werden").arg(ch));
    }
    k.append(char(0x01));
    k.append(char(0x00));
    return k;
}

// Runs the RC4 key schedule over a 256-byte state with the fixed four-byte key, then emits the
// first HeaderMaskLength keystream bytes. The result is the same on every call, so XOR with it
// both masks and unmasks.
QByteArray headerMask()
{
    const quint8 key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    quint8 s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    QByteArray out(HeaderMaskLength, '\0');
    for (int n = 0, i = 0, j = 0; n < HeaderMaskLength; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = char(s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

double jetDate(const QDateTime &when)
{
    static const QDate epoch(1899, 12, 30);
    const QDate d = when.date();
    const QTime t = when.time();
    return double(epoch.daysTo(d)) + t.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace jet
