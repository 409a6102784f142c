#pragma once

// Byte-level building blocks of Jet 4 database files (Access 2000–2003
// ".mdb"): pages of 4096 bytes, little-endian integers, table definitions,
// rows, text values, usage maps and index keys. Shared by the file writer
// (JetDatabase) and the template maker (JetTemplate). No widgets in here.

#include "core/app/Failure.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace jet {

inline constexpr int PageSize = 4096;
inline constexpr int DataHeaderSize = 14;   // data page header before the row offsets
inline constexpr int MaxRowsPerPage = 255;
inline constexpr int MaxRowSize = 4060;
inline constexpr int UsageMapRowSize = 69;  // type byte, start page, 64 bytes of bits
inline constexpr int InlineMapPages = 64 * 8;
inline constexpr int MapPageBits = (PageSize - 4) * 8; // pages covered by one 0x05 page

enum PageType : quint8 {
    PageDefinition = 0x00,
    PageData = 0x01,
    PageTableDef = 0x02,
    PageIndexNode = 0x03,
    PageIndexLeaf = 0x04,
    PageUsageMap = 0x05,
};

enum ColumnType : quint8 {
    TypeBool = 0x01,
    TypeByte = 0x02,
    TypeInt = 0x03,
    TypeLong = 0x04,
    TypeMoney = 0x05,
    TypeFloat = 0x06,
    TypeDouble = 0x07,
    TypeDateTime = 0x08,
    TypeBinary = 0x09,
    TypeText = 0x0A,
    TypeOle = 0x0B,
    TypeMemo = 0x0C,
    TypeGuid = 0x0F,
    TypeNumeric = 0x10,
};

enum ColumnFlag : quint8 {
    FlagFixed = 0x01,
    FlagNullable = 0x02,
    FlagAutoLong = 0x04,
    FlagAutoGuid = 0x40,
};

// Row offset flags on data pages.
inline constexpr quint16 RowDeleted = 0x8000;
inline constexpr quint16 RowLookup = 0x4000;
inline constexpr quint16 RowOffsetMask = 0x1FFF;

class JetError : public CoreError
{
public:
    enum Kind { NotJet4, NoTable, Unsupported, Io, Corrupt };
    JetError(Kind kind, const QString &message) : CoreError(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

inline quint16 u16(const QByteArray &b, int at)
{
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
}
inline quint32 u32(const QByteArray &b, int at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}
inline void put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void put32(QByteArray &b, int at, quint32 v)
{
    put16(b, at, quint16(v & 0xFFFF));
    put16(b, at + 2, quint16(v >> 16));
}
inline void add16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
inline void add32(QByteArray &b, quint32 v)
{
    add16(b, quint16(v & 0xFFFF));
    add16(b, quint16(v >> 16));
}

// A row pointer as stored in table definitions: page << 8 | row.
inline quint32 rowPointer(quint32 page, quint8 row) { return page << 8 | row; }

// One column of a table definition.
struct Column
{
    QString name;
    quint8 type = TypeText;
    quint16 number = 0;      // position in the null mask
    quint16 varIndex = 0;    // entry in the row's variable-column table
    quint16 fixedOffset = 0; // start in the fixed area (fixed columns)
    quint16 length = 0;      // bytes; Text holds two per character
    quint8 flags = FlagNullable;
    quint8 extraFlags = 0;   // 0x01: compressed text allowed
    quint16 number2 = 0;     // repeated column number (user tables)

    bool isFixed() const { return flags & FlagFixed; }
    bool isLongValue() const { return type == TypeOle || type == TypeMemo; }
};

// Layout facts of a table definition needed to read and write its rows.
struct TableLayout
{
    QList<Column> columns; // in definition order
    int maxColumns = 0;    // null mask width and stored column count
    int varColumns = 0;
    int fixedSize() const;
    int columnIndex(const QString &name) const; // case-insensitive, -1 when absent
};

// Text as Jet 4 stores it: the compressed form ("FF FE" then one byte per
// character, 00 toggling to two-byte mode) when allowed and shorter,
// otherwise UCS-2 little-endian.
QByteArray encodeText(const QString &text, bool compressionAllowed);
QString decodeText(const QByteArray &bytes);

// Encodes one row; VALUES holds one entry per layout column (null QVariant =
// NULL). Longs/ints as int, dates as double (days since 1899-12-30), text as
// QString, binary as QByteArray, Yes/No as bool.
QByteArray encodeRow(const TableLayout &layout, const QList<QVariant> &values);
// Decodes a row into one value per layout column (text as QString, numbers
// as qint64/double, binary and long values as raw QByteArray).
QList<QVariant> decodeRow(const TableLayout &layout, const QByteArray &row);

// Index keys in the General sort order, ascending.
QByteArray indexKeyLong(qint32 value);
QByteArray indexKeyText(const QString &text); // letters, digits and "_" only

// The fixed RC4 keystream that masks bytes 0x18–0x97 of page 0.
QByteArray headerMask();
inline constexpr int HeaderMaskStart = 0x18;
inline constexpr int HeaderMaskLength = 128;

// Jet date value of a local date-time.
double jetDate(const QDateTime &when);

} // namespace jet
