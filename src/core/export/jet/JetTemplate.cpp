/*
 * Writes a new Jet 4 database holding the system objects and one empty user table per TableSpec.
 * createDatabase lays out a fixed run of pages, then adds two pages per user table: its definition
 * and a page with its two usage maps. The fixed run is the header, the free-page map, four system
 * table definitions, one page of their usage maps, seven index leaf pages, and the data pages of
 * the object and permission rows. The table builders describe columns, map rows and indexes, which
 * tableDefPage, dataPage, leafPage and headerPage turn into 4096-byte pages. All pages are built
 * before the file is opened and written through QSaveFile.
 */
#include "core/export/jet/JetTemplate.h"

#include "core/export/jet/JetFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace jet {

namespace {

// The new database has this fixed page layout, the one the Jet engine itself
// gives a new database, followed by the user table.
enum : quint32 {
    PageHeader = 0,
    PageFreeMap = 1,
    PageObjects = 2,       // table definitions of the four system tables
    PageAces = 3,
    PageQueries = 4,
    PageRelationships = 5,
    PageSystemMaps = 6,    // usage maps of the system tables
    PageObjectsByName = 7, // index leaf pages
    PageObjectsById = 8,
    PageAcesByObject = 9,
    PageQueriesByObject = 10,
    PageRelByName = 11,
    PageRelByObject = 12,
    PageRelByReferenced = 13,
    PageObjectsData = 14,
    PageAcesData = 15,
    // User table i takes page 16 + 2i for its definition and 17 + 2i for its usage maps, so the
    // third table (i = 2) uses pages 20 and 21.
    PageUserTables = 16, // per user table: its definition, then its usage maps
};

// Jet's built-in security identifiers are stored masked with a value tied to
// the database's creation stamp, so the stamp, the masked password area and
// the identifiers form one set. This is the set of a database the Jet engine
// itself created, kept together so that they agree.
const quint8 CreationStamp[8] = {0x3E, 0x85, 0xD3, 0x3B, 0x3E, 0xAB, 0xE4, 0x40};
// Used as DateCreate and DateUpdate of every MSysObjects row, through stampValue.
const quint8 ObjectStamp[8] = {0x4E, 0xFB, 0xD3, 0x3B, 0x3E, 0xAB, 0xE4, 0x40};
// Repeated across the header's password area before the header mask is applied.
const quint8 PasswordMask[2] = {0x59, 0xA5};
const quint16 HeaderWord6A = 0x261C;
// EngineSid and AdminSid fill the Owner column of object rows; AdminSid, AdminsSid and UsersSid
// fill the SID column of permission rows.
const QByteArray EngineSid = QByteArray::fromHex("6589");
const QByteArray AdminSid = QByteArray::fromHex("648b");
const QByteArray AdminsSid = QByteArray::fromHex("658b");
const QByteArray UsersSid = QByteArray::fromHex("658e");

// Ids of the three container objects, each a child of RootId; system and user tables use their
// definition page number as id instead.
constexpr quint32 TablesId = 0x0F000001;
constexpr quint32 DatabasesId = 0x0F000002;
constexpr quint32 RelationshipsId = 0x0F000003;
constexpr quint32 RootId = 0x0F000000;
constexpr quint32 MSysDbId = 0x10000000;
// Set in Flags of every system object row; user table rows get 0.
constexpr quint32 SystemFlag = 0x80000000;
// TableDefMagic opens the table definition, each column entry and each logical index entry;
// IndexDefMagic opens each real index entry.
constexpr quint32 TableDefMagic = 0x0659;
constexpr quint32 IndexDefMagic = 0x0783;
// Permission value given to AdminSid and AdminsSid on every user table, and to AdminsSid on the
// Tables container.
constexpr quint32 FullAccess = 1048319;

// Copies the eight bytes into a double in host byte order; encodeRow later writes that double's
// bits low word first.
double stampValue(const quint8 *bytes)
{
    double d;
    std::memcpy(&d, bytes, 8);
    return d;
}

// Physical index: the column numbers it covers (ten slots exist in tableDefPage), the page-6 row
// holding its usage map, its single leaf page, and flags plus nine trailing bytes copied as they
// stand.
struct RealIndex
{
    QList<quint16> columns; // ascending
    quint8 mapRow;          // on the system map page
    quint32 firstPage;
    quint8 flags;
    QByteArray tail; // nine bytes after the flags
};

// Named index. number is written both as its own number and as the real index it uses, so it must
// equal that RealIndex's position in realIndexes. Type 1 marks a primary key.
struct LogicalIndex
{
    quint32 number;
    quint8 type; // 1: primary key
    QString name;
};

// A Memo or OLE column number and the page-6 row of its owned map; the free map is always the
// following row.
struct LongValueMap
{
    quint16 column;
    quint8 ownedRow;
};

// Everything tableDefPage writes for one table. ownedMap and freeMap are row pointers (page << 8 |
// row), and rows is stored as the table's row count.
struct TableDef
{
    quint8 tableType = 0x53; // 0x53 system, 0x4E user
    TableLayout layout;
    quint32 ownedMap = 0;
    quint32 freeMap = 0;
    quint32 rows = 0;
    QList<RealIndex> realIndexes;
    QList<LogicalIndex> logicalIndexes;
    QList<LongValueMap> longValueMaps;
};

// Builds a column from arguments given in Column's field order; extraFlags and number2 stay 0.
Column col(const char16_t *name, quint8 type, quint16 number, quint16 varIndex, quint16 fixedOffset,
           quint16 length, quint8 flags)
{
    Column c;
    c.name = QString::fromUtf16(name);
    c.type = type;
    c.number = number;
    c.varIndex = varIndex;
    c.fixedOffset = fixedOffset;
    c.length = length;
    c.flags = flags;
    return c;
}

// maxColumns is simply the column count, so the caller must number null-mask bits 0..n-1. Every
// column without FlagFixed counts as variable, Memo and OLE included.
TableLayout layoutOf(QList<Column> columns)
{
    TableLayout l;
    l.columns = std::move(columns);
    l.maxColumns = int(l.columns.size());
    for (const Column &c : l.columns)
        if (!c.isFixed())
            ++l.varColumns;
    return l;
}

// System columns carry the extra 0x10 flag bit that userTable's columns lack; Owner and SID add
// 0x20 as well.
constexpr quint8 F = FlagFixed | FlagNullable | 0x10; // fixed system column
constexpr quint8 V = FlagNullable | 0x10;             // variable system column

// Columns are listed by name, while number gives each one's null-mask bit and fixedOffset or
// varIndex gives its storage slot. For example, Id sits at fixed offset 0 and ParentId at 4. The
// varIndex values on fixed columns are ignored by encodeRow.
TableDef objectsTable()
{
    TableDef t;
    t.layout = layoutOf({
        col(u"Connect", TypeMemo, 9, 3, 0, 0, V),
        col(u"Database", TypeMemo, 8, 2, 0, 0, V),
        col(u"DateCreate", TypeDateTime, 4, 1, 10, 8, F),
        col(u"DateUpdate", TypeDateTime, 5, 1, 18, 8, F),
        col(u"Flags", TypeLong, 7, 2, 26, 4, F),
        col(u"ForeignName", TypeText, 10, 4, 0, 510, V),
        col(u"Id", TypeLong, 0, 0, 0, 4, F),
        col(u"Lv", TypeOle, 13, 7, 0, 0, V),
        col(u"LvExtra", TypeOle, 16, 10, 0, 0, V),
        col(u"LvModule", TypeOle, 15, 9, 0, 0, V),
        col(u"LvProp", TypeOle, 14, 8, 0, 0, V),
        col(u"Name", TypeText, 2, 0, 0, 510, V),
        col(u"Owner", TypeBinary, 6, 1, 0, 510, V | 0x20),
        col(u"ParentId", TypeLong, 1, 0, 4, 4, F),
        col(u"RmtInfoLong", TypeOle, 12, 6, 0, 0, V),
        col(u"RmtInfoShort", TypeBinary, 11, 5, 0, 510, V),
        col(u"Type", TypeInt, 3, 1, 8, 2, F),
    });
    // Both maps are rows of page 6; createDatabase fills rows 0 and 1 with the single data page
    // 14.
    t.ownedMap = rowPointer(PageSystemMaps, 0);
    t.freeMap = rowPointer(PageSystemMaps, 1);
    const QByteArray tail = QByteArray::fromHex("000000810000000000");
    // Real index 0 covers ParentId and Name (columns 1 and 2) on leaf page 7, and real index 1
    // covers Id on page 8. These match the byName and byId keys createDatabase builds.
    t.realIndexes = {{{1, 2}, 16, PageObjectsByName, 0x00, tail}, {{0}, 17, PageObjectsById, 0x00, tail}};
    // Logical index Id uses real index 1 as primary key; ParentIdName uses real index 0.
    t.logicalIndexes = {{1, 1, QStringLiteral("Id")}, {0, 0, QStringLiteral("ParentIdName")}};
    // Seven Memo/OLE columns, each taking an owned row and the next one as its free row, which
    // uses rows 2 to 15 of page 6.
    t.longValueMaps = {{9, 4}, {8, 2}, {13, 8}, {16, 14}, {15, 12}, {14, 10}, {12, 6}};
    return t;
}

TableDef acesTable()
{
    TableDef t;
    t.layout = layoutOf({
        col(u"ACM", TypeLong, 2, 1, 4, 4, F),
        col(u"FInheritable", TypeBool, 3, 1, 0, 1, F),
        col(u"ObjectId", TypeLong, 0, 0, 0, 4, F),
        col(u"SID", TypeBinary, 1, 0, 0, 510, V | 0x20),
    });
    // Rows 18 to 20 of page 6 follow the MSysObjects rows 0 to 17.
    t.ownedMap = rowPointer(PageSystemMaps, 18);
    t.freeMap = rowPointer(PageSystemMaps, 19);
    t.realIndexes = {{{0}, 20, PageAcesByObject, 0x41, QByteArray::fromHex("007400880000000000")}};
    t.logicalIndexes = {{0, 0, QStringLiteral("ObjectId")}};
    return t;
}

TableDef queriesTable()
{
    TableDef t;
    t.layout = layoutOf({
        col(u"Attribute", TypeByte, 1, 0, 4, 1, F),
        col(u"Expression", TypeMemo, 5, 3, 0, 0, V),
        col(u"Flag", TypeInt, 6, 4, 5, 2, F),
        col(u"LvExtra", TypeLong, 7, 4, 7, 4, F),
        col(u"Name1", TypeText, 3, 1, 0, 510, V),
        col(u"Name2", TypeText, 4, 2, 0, 510, V),
        col(u"ObjectId", TypeLong, 0, 0, 0, 4, F),
        col(u"Order", TypeBinary, 2, 0, 0, 510, V),
    });
    // Rows 21 and 22 hold the table maps, 23 and 24 the Expression long-value maps, and 25 the
    // index over ObjectId, Attribute and Order.
    t.ownedMap = rowPointer(PageSystemMaps, 21);
    t.freeMap = rowPointer(PageSystemMaps, 22);
    t.realIndexes = {{{0, 1, 2}, 25, PageQueriesByObject, 0x65, QByteArray::fromHex("006400810000000000")}};
    t.logicalIndexes = {{0, 1, QStringLiteral("ObjectIdAttribute")}};
    t.longValueMaps = {{5, 23}};
    return t;
}

TableDef relationshipsTable()
{
    TableDef t;
    t.layout = layoutOf({
        col(u"ccolumn", TypeLong, 2, 1, 4, 4, F),
        col(u"grbit", TypeLong, 1, 1, 0, 4, F),
        col(u"icolumn", TypeLong, 3, 1, 8, 4, F),
        col(u"szColumn", TypeText, 5, 2, 0, 510, V),
        col(u"szObject", TypeText, 4, 1, 0, 510, V),
        col(u"szReferencedColumn", TypeText, 7, 4, 0, 510, V),
        col(u"szReferencedObject", TypeText, 6, 3, 0, 510, V),
        col(u"szRelationship", TypeText, 0, 0, 0, 510, V),
    });
    // Rows 26 to 30 are the last used on page 6, which is why createDatabase builds 31 map rows.
    t.ownedMap = rowPointer(PageSystemMaps, 26);
    t.freeMap = rowPointer(PageSystemMaps, 27);
    const QByteArray tail = QByteArray::fromHex("000000820000000000");
    // Three single-column indexes: szRelationship (column 0), szObject (4) and szReferencedObject
    // (6), with logical numbers below pointing at the same positions.
    t.realIndexes = {{{0}, 28, PageRelByName, 0x00, tail},
                     {{4}, 29, PageRelByObject, 0x00, tail},
                     {{6}, 30, PageRelByReferenced, 0x00, tail}};
    t.logicalIndexes = {{1, 0, QStringLiteral("szObject")},
                        {2, 0, QStringLiteral("szReferencedObject")},
                        {0, 0, QStringLiteral("szRelationship")}};
    return t;
}

// Text columns become variable, 510 bytes long (255 two-byte characters), with compression
// allowed. Every other supported type is packed into the fixed area in column order: Text, Long,
// Double gives varIndex 0 and fixed offsets 0 (4 bytes) and 4 (8 bytes). A missing type defaults
// to Text. Any type outside Text, Byte, Int, Long, Float, Double and DateTime throws Unsupported.
TableDef userTable(const TableSpec &spec, quint32 mapPage)
{
    TableDef t;
    t.tableType = 0x4E;
    QList<Column> columns;
    quint16 varIndex = 0, fixedOffset = 0;
    for (int i = 0; i < spec.columns.size(); ++i) {
        const quint8 type = spec.types.value(i, TypeText);
        quint16 size = 0;
        switch (type) {
        case TypeText:
            break;
        case TypeByte:
            size = 1;
            break;
        case TypeInt:
            size = 2;
            break;
        case TypeLong:
        case TypeFloat:
            size = 4;
            break;
        case TypeDouble:
        case TypeDateTime:
            size = 8;
            break;
        default:
            throw JetError(JetError::Unsupported, QStringLiteral("Spaltentyp %1 wird nicht angelegt").arg(type));
        }
        Column c;
        c.name = spec.columns[i];
        c.type = type;
        // number and number2 both take the spec position, so mask bits run 0..n-1 as layoutOf
        // expects.
        c.number = c.number2 = quint16(i);
        if (type == TypeText) {
            c.varIndex = varIndex++;
            c.length = 510;
            c.flags = FlagNullable;
            c.extraFlags = 0x01; // compressed text allowed
        } else {
            c.fixedOffset = fixedOffset;
            fixedOffset += size;
            c.length = size;
            c.flags = FlagFixed | FlagNullable;
        }
        columns.append(c);
    }
    t.layout = layoutOf(columns);
    // The table's maps are rows 0 and 1 of its own map page, the page after its definition.
    t.ownedMap = rowPointer(mapPage, 0);
    t.freeMap = rowPointer(mapPage, 1);
    return t;
}

// Names are always stored uncompressed, after their byte length: "Id" gives 04 00 and then four
// bytes.
void addName(QByteArray &b, const QString &name)
{
    const QByteArray text = encodeText(name, false);
    add16(b, quint16(text.size()));
    b.append(text);
}

// Lays out one table definition in a single page, in order: header and table facts, 12 bytes per
// real index, 25 bytes per column, and the column names. Then come the real and logical index
// definitions, the logical names, the long-value map pointers and a closing FFFF. No continuation
// page is written, so everything must fit in 4096 bytes.
QByteArray tableDefPage(const TableDef &t, quint32 realIndexRows)
{
    QByteArray b;
    b.append(char(PageTableDef));
    b.append(char(0x01));
    // Both placeholders are filled at the end, once the total length is known.
    add16(b, 0); // free space, set below
    add32(b, 0); // no continuation page
    add32(b, 0); // length, set below
    add32(b, TableDefMagic);
    add32(b, t.rows);
    add32(b, 0); // next AutoNumber value
    b.append(char(0x01));
    b.append(QByteArray(15, '\0'));
    b.append(char(t.tableType));
    add16(b, quint16(t.layout.maxColumns));
    add16(b, quint16(t.layout.varColumns));
    add16(b, quint16(t.layout.columns.size()));
    add32(b, quint32(t.logicalIndexes.size()));
    add32(b, quint32(t.realIndexes.size()));
    add32(b, t.ownedMap);
    add32(b, t.freeMap);
    // Each real index entry stores realIndexRows, which createDatabase passes as the table's row
    // count.
    for (int i = 0; i < t.realIndexes.size(); ++i) {
        add32(b, 0);
        add32(b, realIndexRows);
        add32(b, 0);
    }
    for (const Column &c : t.layout.columns) {
        b.append(char(c.type));
        add32(b, TableDefMagic);
        add16(b, c.number);
        add16(b, c.varIndex);
        add16(b, c.number2);
        add16(b, 0x0409); // General sort order
        add16(b, 0);
        b.append(char(c.flags));
        b.append(char(c.extraFlags));
        add32(b, 0);
        add16(b, c.fixedOffset);
        add16(b, c.length);
    }
    for (const Column &c : t.layout.columns)
        addName(b, c.name);
    for (const RealIndex &ix : t.realIndexes) {
        add32(b, IndexDefMagic);
        // Ten column slots per index; unused slots hold FFFF with order byte 0.
        for (int k = 0; k < 10; ++k) {
            if (k < ix.columns.size()) {
                add16(b, ix.columns[k]);
                b.append(char(0x01)); // ascending
            } else {
                add16(b, 0xFFFF);
                b.append(char(0x00));
            }
        }
        // Each real index's usage map is a row on page 6, whatever table it belongs to.
        add32(b, rowPointer(PageSystemMaps, ix.mapRow));
        add32(b, ix.firstPage);
        b.append(char(ix.flags));
        b.append(ix.tail);
    }
    for (const LogicalIndex &ix : t.logicalIndexes) {
        add32(b, TableDefMagic);
        add32(b, ix.number);
        add32(b, ix.number);
        b.append(char(0x00));
        add32(b, 0xFFFFFFFF);
        add32(b, 0);
        b.append(char(0x04));
        b.append(char(0x04));
        b.append(char(ix.type));
        add32(b, 0);
    }
    for (const LogicalIndex &ix : t.logicalIndexes)
        addName(b, ix.name);
    for (const LongValueMap &m : t.longValueMaps) {
        add16(b, m.column);
        // Owned map at the given row, free map at the next.
        add32(b, rowPointer(PageSystemMaps, m.ownedRow));
        add32(b, rowPointer(PageSystemMaps, quint8(m.ownedRow + 1)));
    }
    add16(b, 0xFFFF);
    const int length = int(b.size());
    // Free space is the page size minus eight minus the definition length, which counts everything
    // written so far including the page header.
    put16(b, 2, quint16(PageSize - 8 - length));
    put32(b, 8, quint32(length));
    b.append(QByteArray(PageSize - length, '\0'));
    return b;
}

// Packs rows from the page end downward in list order and writes each row's offset into the table
// after the 14-byte header. tdefPage records the owning definition page. Two 69-byte rows sit at
// 4027 and 3958, with offsets at 14 and 16, leaving 3958 - 18 = 3940 bytes free.
QByteArray dataPage(quint32 tdefPage, const QList<QByteArray> &rows)
{
    QByteArray p(PageSize, '\0');
    p[0] = char(PageData);
    p[1] = 0x01;
    put32(p, 4, tdefPage);
    put16(p, 12, quint16(rows.size()));
    int at = PageSize;
    for (int i = 0; i < rows.size(); ++i) {
        at -= int(rows[i].size());
        p.replace(at, rows[i].size(), rows[i]);
        put16(p, DataHeaderSize + 2 * i, quint16(at));
    }
    const int freeSpace = at - (DataHeaderSize + 2 * int(rows.size()));
    if (freeSpace < 0)
        throw JetError(JetError::Corrupt, QStringLiteral("Seite übervoll"));
    put16(p, 2, quint16(freeSpace));
    return p;
}

// An inline usage map row starting at page 0 with the given pages set.
QByteArray mapRow(const QList<quint32> &pages)
{
    // Byte 0 (map type) and bytes 1-4 (start page) stay zero. Bit p of the 64 bytes from byte 5
    // marks page p, so only pages below 512 fit; page 14 sets bit 6 of byte 6.
    QByteArray r(UsageMapRowSize, '\0');
    for (quint32 p : pages)
        r[5 + int(p / 8)] = char(quint8(r[5 + int(p / 8)]) | (1 << (p % 8)));
    return r;
}

// The page number goes most significant byte first, then the row, so the pointer part of a key
// sorts by page and row like the rest of the key.
QByteArray indexPointer(quint32 page, int row)
{
    QByteArray b;
    b.append(char(page >> 16));
    b.append(char(page >> 8));
    b.append(char(page));
    b.append(char(row));
    return b;
}

// Sorts the complete keys bytewise, which matches index order because the key builders make byte
// order the sort order, then lays them end to end from 0x1E0. After each entry, the bit at its end
// offset (counted from 0x1E0) is set in the bitmap at 0x1B. Two 9-byte entries set bits 9 and 18:
// bit 1 of 0x1C and bit 2 of 0x1D.
QByteArray leafPage(quint32 tdefPage, QList<QByteArray> entries)
{
    std::sort(entries.begin(), entries.end());
    constexpr int MaskAt = 0x1B;
    constexpr int EntriesAt = 0x1E0;
    QByteArray p(PageSize, '\0');
    p[0] = char(PageIndexLeaf);
    p[1] = 0x01;
    put32(p, 4, tdefPage);
    int used = 0;
    for (const QByteArray &e : entries) {
        p.replace(EntriesAt + used, e.size(), e);
        used += int(e.size());
        p[MaskAt + used / 8] = char(quint8(p[MaskAt + used / 8]) | (1 << (used % 8)));
    }
    if (EntriesAt + used > PageSize)
        throw JetError(JetError::Corrupt, QStringLiteral("Indexseite übervoll"));
    // Free space is what remains after the last entry.
    put16(p, 2, quint16(PageSize - EntriesAt - used));
    return p;
}

// Builds page 0 in plain form and masks bytes 0x18 to 0x97 last. Every value written in that
// range, including the code page, password area, sort order and creation stamp, is stored XORed
// with headerMask; 0x98 and 0x9C lie outside it.
QByteArray headerPage()
{
    QByteArray p(PageSize, '\0');
    // sizeof includes the closing NUL, so 20 bytes are copied, ending just before 0x14.
    const char magic[] = "\x00\x01\x00\x00Standard Jet DB";
    p.replace(0, int(sizeof magic), QByteArray(magic, int(sizeof magic)));
    p[0x14] = 0x01; // Jet 4
    for (quint32 i = 0; i < 6; ++i)
        put32(p, 0x18 + 4 * int(i), i == 0 ? 0x100 : i == 1 ? 0x101 : i);
    put16(p, 0x3C, 0x04E4); // code page 1252
    for (int at = 0x42; at < 0x6A; at += 4) {
        // Ten pairs at 0x42, 0x46 up to 0x66; the two bytes after each pair stay zero.
        p[at] = char(PasswordMask[0]);
        p[at + 1] = char(PasswordMask[1]);
    }
    put16(p, 0x6A, HeaderWord6A);
    put16(p, 0x6E, 0x0409); // General sort order
    p.replace(0x72, 8, QByteArray(reinterpret_cast<const char *>(CreationStamp), 8));
    put32(p, 0x98, 0x0654);
    p.replace(0x9C, 4, QByteArray("4.0\0", 4));
    put16(p, 0xE00, 0x0101);
    for (int at = 0xE02; at < PageSize; at += 2)
        put16(p, at, 0x0100);
    const QByteArray mask = headerMask();
    for (int i = 0; i < HeaderMaskLength; ++i)
        p[HeaderMaskStart + i] = char(p[HeaderMaskStart + i] ^ mask[i]);
    return p;
}

// One MSysObjects row; id, parent and flags are unsigned here and reinterpreted as signed Long
// when encoded.
struct ObjectRow
{
    quint32 id;
    quint32 parent;
    QString name;
    qint16 type;
    quint32 flags;
    QByteArray owner;
};

// One MSysACEs row: object id, SID, access value and whether it is inherited.
struct AceRow
{
    quint32 object;
    QByteArray sid;
    quint32 acm;
    bool inheritable;
};

} // namespace

// The file has 16 fixed pages plus two per table, so three tables give 22 pages.
void createDatabase(const QString &path, const QList<TableSpec> &tables)
{
    const double objectStamp = stampValue(ObjectStamp);
    const quint32 pageCount = PageUserTables + 2 * quint32(tables.size());
    // System tables take their definition page as id under the Tables container, and MSysDb sits
    // under Databases. Rows are encoded in list order, so row i lands in slot i of page 14.
    QList<ObjectRow> objects = {
        {TablesId, RootId, QStringLiteral("Tables"), 3, SystemFlag, EngineSid},
        {DatabasesId, RootId, QStringLiteral("Databases"), 3, SystemFlag, EngineSid},
        {RelationshipsId, RootId, QStringLiteral("Relationships"), 3, SystemFlag, EngineSid},
        {MSysDbId, DatabasesId, QStringLiteral("MSysDb"), 2, SystemFlag, AdminSid},
        {PageObjects, TablesId, QStringLiteral("MSysObjects"), 1, SystemFlag, EngineSid},
        {PageAces, TablesId, QStringLiteral("MSysACEs"), 1, SystemFlag, EngineSid},
        {PageQueries, TablesId, QStringLiteral("MSysQueries"), 1, SystemFlag, EngineSid},
        {PageRelationships, TablesId, QStringLiteral("MSysRelationships"), 1, SystemFlag, EngineSid},
    };
    QList<AceRow> aces = {
        {PageObjects, AdminSid, 393216, false},
        {PageAces, AdminSid, 393216, false},
        {PageQueries, AdminSid, 393216, false},
        {PageRelationships, AdminSid, 917504, false},
        {TablesId, UsersSid, 983294, true},
        {TablesId, AdminSid, 393217, false},
        {RelationshipsId, UsersSid, 983294, true},
        {RelationshipsId, AdminSid, 393217, false},
        {DatabasesId, AdminSid, 393216, false},
        {MSysDbId, AdminSid, 393230, false},
        {MSysDbId, AdminsSid, 14, false},
        {PageQueries, AdminsSid, 20, false},
        {PageRelationships, AdminsSid, 20, false},
        {PageObjects, AdminsSid, 20, false},
        {TablesId, AdminsSid, FullAccess, true},
        {RelationshipsId, AdminsSid, 1048575, true},
    };
    // Each user table gets an object row under Tables, with its definition page as id, type 1,
    // flags 0 and AdminSid as owner. It also gets full-access rows for AdminSid and AdminsSid.
    for (int i = 0; i < tables.size(); ++i) {
        const quint32 tdef = PageUserTables + 2 * quint32(i);
        objects.append({tdef, TablesId, tables[i].name, 1, 0, AdminSid});
        aces.append({tdef, AdminSid, FullAccess, false});
        aces.append({tdef, AdminsSid, FullAccess, false});
    }

    TableDef objectsDef = objectsTable();
    TableDef acesDef = acesTable();
    // These counts go into the table definitions and into each of their real index entries.
    objectsDef.rows = quint32(objects.size());
    acesDef.rows = quint32(aces.size());

    QList<QByteArray> objectRows, byName, byId;
    const TableLayout &ol = objectsDef.layout;
    for (int i = 0; i < objects.size(); ++i) {
        const ObjectRow &o = objects[i];
        // Columns not assigned below stay invalid and are encoded as NULL.
        QList<QVariant> v(ol.columns.size());
        // The casts keep the 32-bit pattern: SystemFlag becomes -2147483648, and encodeRow writes
        // it back as 00 00 00 80.
        v[ol.columnIndex(QStringLiteral("Id"))] = qint64(qint32(o.id));
        v[ol.columnIndex(QStringLiteral("ParentId"))] = qint64(qint32(o.parent));
        v[ol.columnIndex(QStringLiteral("Name"))] = o.name;
        v[ol.columnIndex(QStringLiteral("Type"))] = int(o.type);
        v[ol.columnIndex(QStringLiteral("DateCreate"))] = objectStamp;
        v[ol.columnIndex(QStringLiteral("DateUpdate"))] = objectStamp;
        v[ol.columnIndex(QStringLiteral("Owner"))] = o.owner;
        v[ol.columnIndex(QStringLiteral("Flags"))] = qint64(qint32(o.flags));
        objectRows.append(encodeRow(ol, v));
        // Keys follow real index 0 (ParentId, Name) and then the row pointer. indexKeyText throws
        // on a table name containing characters other than letters, digits and '_', which happens
        // before any file is opened.
        byName.append(indexKeyLong(qint32(o.parent)) + indexKeyText(o.name) + indexPointer(PageObjectsData, i));
        byId.append(indexKeyLong(qint32(o.id)) + indexPointer(PageObjectsData, i));
    }
    QList<QByteArray> aceRows, aceKeys;
    const TableLayout &al = acesDef.layout;
    for (int i = 0; i < aces.size(); ++i) {
        const AceRow &a = aces[i];
        QList<QVariant> v(al.columns.size());
        v[al.columnIndex(QStringLiteral("ObjectId"))] = qint64(qint32(a.object));
        v[al.columnIndex(QStringLiteral("SID"))] = a.sid;
        v[al.columnIndex(QStringLiteral("ACM"))] = qint64(qint32(a.acm));
        v[al.columnIndex(QStringLiteral("FInheritable"))] = a.inheritable;
        aceRows.append(encodeRow(al, v));
        aceKeys.append(indexKeyLong(qint32(a.object)) + indexPointer(PageAcesData, i));
    }

    // Usage maps of the system tables, their indexes and long-value columns.
    QList<QList<quint32>> systemMaps(31);
    systemMaps[0] = systemMaps[1] = {PageObjectsData};
    systemMaps[16] = {PageObjectsByName};
    systemMaps[17] = {PageObjectsById};
    systemMaps[18] = systemMaps[19] = {PageAcesData};
    systemMaps[20] = {PageAcesByObject};
    systemMaps[25] = {PageQueriesByObject};
    systemMaps[28] = {PageRelByName};
    systemMaps[29] = {PageRelByObject};
    systemMaps[30] = {PageRelByReferenced};
    QList<QByteArray> systemMapRows;
    for (const QList<quint32> &pages : systemMaps)
        systemMapRows.append(mapRow(pages));

    // Every page from the end of the file up to the inline map's 512-page reach is marked in page
    // 1 row 0, where a set bit means a free page.
    QList<quint32> freePages;
    for (quint32 p = pageCount; p < quint32(InlineMapPages); ++p)
        freePages.append(p);

    // The list index equals the page number, and pages are written in this order, so page n starts
    // at n * 4096.
    QList<QByteArray> pages(pageCount);
    pages[PageHeader] = headerPage();
    // Row 0 is the free-page map; row 1 stays empty.
    pages[PageFreeMap] = dataPage(PageFreeMap, {mapRow(freePages), mapRow({})});
    pages[PageObjects] = tableDefPage(objectsDef, objectsDef.rows);
    pages[PageAces] = tableDefPage(acesDef, acesDef.rows);
    // Queries and relationships start with no rows and, below, empty index leaves.
    pages[PageQueries] = tableDefPage(queriesTable(), 0);
    pages[PageRelationships] = tableDefPage(relationshipsTable(), 0);
    // The map page records 0 as its owning definition.
    pages[PageSystemMaps] = dataPage(0, systemMapRows);
    pages[PageObjectsByName] = leafPage(PageObjects, byName);
    pages[PageObjectsById] = leafPage(PageObjects, byId);
    pages[PageAcesByObject] = leafPage(PageAces, aceKeys);
    pages[PageQueriesByObject] = leafPage(PageQueries, {});
    pages[PageRelByName] = leafPage(PageRelationships, {});
    pages[PageRelByObject] = leafPage(PageRelationships, {});
    pages[PageRelByReferenced] = leafPage(PageRelationships, {});
    pages[PageObjectsData] = dataPage(PageObjects, objectRows);
    pages[PageAcesData] = dataPage(PageAces, aceRows);
    for (int i = 0; i < tables.size(); ++i) {
        const quint32 tdef = PageUserTables + 2 * quint32(i);
        // Each user table starts with no rows, and both its map rows are empty, so it owns no data
        // page until rows are appended.
        pages[tdef] = tableDefPage(userTable(tables[i], tdef + 1), 0);
        pages[tdef + 1] = dataPage(0, {mapRow({}), mapRow({})});
    }

    // QSaveFile writes to a temporary file and only commit() moves it onto path. If a write throws
    // before commit, the temporary file is discarded and any existing file at path stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw JetError(JetError::Io, QStringLiteral("%1 kann nicht angelegt werden: %2")
                                         .arg(QFileInfo(path).fileName(), file.errorString()));
    for (const QByteArray &p : pages) {
        if (file.write(p) != p.size())
            throw JetError(JetError::Io, QStringLiteral("%1 kann nicht geschrieben werden: %2")
                                             .arg(QFileInfo(path).fileName(), file.errorString()));
    }
    // commit() is where the new file takes the place of path; its failure is reported like a write
    // error.
    if (!file.commit())
        throw JetError(JetError::Io, QStringLiteral("%1 kann nicht geschrieben werden: %2")
                                         .arg(QFileInfo(path).fileName(), file.errorString()));
}

} // namespace jet
