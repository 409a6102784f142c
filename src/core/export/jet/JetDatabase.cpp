/*
 * Reads and edits a Jet 4 database file page by page. JetDatabase caches the pages it reads,
 * records changed and appended pages as dirty, and nothing reaches the disk until commitTo writes
 * the whole file anew. UsageMap reads and edits the bit maps in a usage-map row that record which
 * pages are free or belong to a table; when a page falls outside an inline map's window, it moves
 * the window or turns the map into one that points to pages of bits. The constructor checks the
 * file before any change: lock file, header, length, catalog page, free-page map and row counts.
 * openTable reads a table definition, appendRows converts text and packs rows into pages,
 * deleteAllRows empties a table, and the last two both update the row count stored in the
 * definition.
 */
#include "core/export/jet/JetDatabase.h"

#include "core/app/FileErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace jet {

namespace {

// The catalog's table definition lives on this page; catalog() reads the table names and
// definition pages from the rows of its data pages.
constexpr quint32 CatalogPage = 2;             // MSysObjects
// Only catalog rows whose ParentId equals this value are listed as tables.
constexpr qint64 TablesContainer = 0x0F000001; // parent of every table
// Catalog rows with any of these flag bits are skipped.
constexpr qint64 SystemObjectFlags = 0x80000002;
// Compared without its trailing NUL (sizeof minus 1) against the start of page 0.
const char Magic[] = "\x00\x01\x00\x00Standard Jet DB";

// A data page for the table whose definition is on TDEFPAGE, with no row slots: the type at byte
// 0, the free space at offset 2 (everything past the header), and the owning definition page at
// offset 4.
QByteArray emptyDataPage(quint32 tdefPage)
{
    QByteArray p(PageSize, '\0');
    p[0] = char(PageData);
    p[1] = 0x01;
    put16(p, 2, PageSize - DataHeaderSize);
    put32(p, 4, tdefPage);
    return p;
}

} // namespace

// A page usage map stored as a 69-byte row: type 0 holds a window of 512
// pages inline, type 1 points to 0x05 pages of bits. OUTSIDE tells what a
// page without a bit counts as (the database's free-page map counts such
// pages as free, table maps as not owned).
class UsageMap
{
public:
    // POINTER packs the page in its upper 24 bits and the row in its low 8; for example,
    // 0x00000301 is page 3, row 1. The row must exist on a data page and span at least
    // UsageMapRowSize bytes, otherwise the map counts as Corrupt. Only types 0 and 1 are accepted.
    UsageMap(JetDatabase &db, quint32 pointer, bool outsideIsSet, bool hint = false)
        : m_db(db), m_page(pointer >> 8), m_row(int(pointer & 0xFF)), m_outside(outsideIsSet), m_hint(hint)
    {
        const QByteArray &p = db.page(m_page);
        if (quint8(p[0]) != PageData || m_row >= u16(p, 12))
            throw JetError(JetError::Corrupt, QStringLiteral("Seitenbelegung %1/%2 fehlt").arg(m_page).arg(m_row));
        m_at = u16(p, DataHeaderSize + 2 * m_row) & RowOffsetMask;
        // Rows are stored from the page end downward, so a row ends where the row before it
        // starts; row 0 ends at the page end.
        const int end = m_row == 0 ? PageSize : (u16(p, DataHeaderSize + 2 * (m_row - 1)) & RowOffsetMask);
        if (end - m_at < UsageMapRowSize || m_at < DataHeaderSize)
            throw JetError(JetError::Corrupt, QStringLiteral("Seitenbelegung %1/%2 beschädigt").arg(m_page).arg(m_row));
        m_type = quint8(p[m_at]);
        if (m_type > 1)
            throw JetError(JetError::Unsupported, QStringLiteral("unbekannte Art der Seitenbelegung"));
    }

    // For an inline map, the window's first page is at m_at+1 and its bits start at m_at+5; for
    // example, with start 512, page 515 is bit 3 of the first byte. A reference map takes slot
    // page / MapPageBits, whose 4-byte entry names a page of bits starting at byte 4. A page
    // outside the window, beyond the last slot, or in a slot without a page answers m_outside.
    bool test(quint32 page)
    {
        if (m_type == 0) {
            const QByteArray &p = m_db.page(m_page);
            const quint32 start = u32(p, m_at + 1);
            if (page < start || page >= start + InlineMapPages)
                return m_outside;
            const quint32 bit = page - start;
            return (quint8(p[m_at + 5 + bit / 8]) >> (bit % 8)) & 1;
        }
        const quint32 slot = page / MapPageBits;
        // After the type byte, the row holds (UsageMapRowSize - 1) / 4 page numbers, one per slot.
        if (slot >= (UsageMapRowSize - 1) / 4)
            return m_outside;
        const quint32 mapPage = u32(m_db.page(m_page), m_at + 1 + 4 * slot);
        if (mapPage == 0)
            return m_outside;
        const quint32 bit = page % MapPageBits;
        return (quint8(m_db.page(mapPage)[4 + bit / 8]) >> (bit % 8)) & 1;
    }

    // Nothing is written when the bit already has the wanted value. This includes a page outside
    // the window that the map already counts as m_outside. Only a real change outside the window
    // moves the window or converts the map.
    void set(quint32 page, bool on)
    {
        if (test(page) == on)
            return;
        if (m_type == 0) {
            QByteArray &p = m_db.pageForWrite(m_page);
            const quint32 start = u32(p, m_at + 1);
            if (page >= start && page < start + InlineMapPages) {
                const quint32 bit = page - start;
                const int at = m_at + 5 + int(bit / 8);
                p[at] = char(on ? quint8(p[at]) | (1 << (bit % 8)) : quint8(p[at]) & ~(1 << (bit % 8)));
                return;
            }
            // Only maps that count outside pages as unset try to move their window, and only to
            // set a bit; the retried call then finds PAGE inside the new window.
            if (!m_outside && on && shiftWindowFor(page, m_hint))
                return set(page, on);
            // After the conversion m_type is 1, so the retried call takes the reference branch
            // below.
            toReferenceMap();
            return set(page, on);
        }
        const quint32 slot = page / MapPageBits;
        // A page past the last slot cannot be recorded at all.
        if (slot >= (UsageMapRowSize - 1) / 4)
            throw JetError(JetError::Unsupported, QStringLiteral("Datenbankdatei zu groß"));
        quint32 mapPage = u32(m_db.page(m_page), m_at + 1 + 4 * slot);
        // A page of bits is created only when a bit in its range must change. In the free-page
        // map, the new page is then itself recorded as used.
        if (mapPage == 0) {
            mapPage = newMapPage(slot);
            put32(m_db.pageForWrite(m_page), m_at + 1 + 4 * slot, mapPage);
            if (m_outside)
                set(mapPage, false);
        }
        // The bits of a map page start at byte 4; bytes 0 and 1 hold its type and the 0x01 written
        // by newMapPage.
        QByteArray &mp = m_db.pageForWrite(mapPage);
        const quint32 bit = page % MapPageBits;
        const int at = 4 + int(bit / 8);
        mp[at] = char(on ? quint8(mp[at]) | (1 << (bit % 8)) : quint8(mp[at]) & ~(1 << (bit % 8)));
    }

    // Pages whose bit is set, ascending, below LIMIT.
    QList<quint32> setPages(quint32 limit)
    {
        QList<quint32> out;
        const QByteArray p = m_db.page(m_page);
        if (m_type == 0) {
            const quint32 start = u32(p, m_at + 1);
            // LIMIT cuts the window short; for example, start 0 and limit 10 report bits 0 to 9
            // only.
            for (quint32 bit = 0; bit < quint32(InlineMapPages) && start + bit < limit; ++bit)
                if ((quint8(p[m_at + 5 + bit / 8]) >> (bit % 8)) & 1)
                    out.append(start + bit);
            return out;
        }
        for (quint32 slot = 0; slot < quint32(UsageMapRowSize - 1) / 4; ++slot) {
            const quint32 mapPage = u32(p, m_at + 1 + 4 * slot);
            // Slots naming no page, or a page past the end, are skipped rather than read, since
            // page() would throw for such a page.
            if (mapPage == 0 || mapPage >= m_db.m_pageCount)
                continue;
            const QByteArray mp = m_db.page(mapPage);
            for (quint32 bit = 0; bit < quint32(MapPageBits); ++bit) {
                // A bit's page number is its slot's base (slot * MapPageBits) plus the bit.
                const quint32 page = slot * MapPageBits + bit;
                if (page >= limit)
                    break;
                if ((quint8(mp[4 + bit / 8]) >> (bit % 8)) & 1)
                    out.append(page);
            }
        }
        return out;
    }

    // What is wrong with the map, or an empty text: a page of bits that lies
    // beyond the file's end or is none, or a set bit naming a page beyond the
    // end (only the free-page map may: there such pages count as free).
    QString damage()
    {
        // For the free-page map (m_outside set), the bit loops stop at once, so only its pages of
        // bits are checked: they must exist and be usage-map pages.
        const quint32 end = m_db.m_pageCount;
        const QByteArray p = m_db.page(m_page);
        const auto pastEnd = [](quint32 page) {
            return QStringLiteral("eine Seitenbelegung nennt Seite %1 hinter dem Dateiende").arg(page);
        };
        if (m_type == 0) {
            const quint32 start = u32(p, m_at + 1);
            for (quint32 bit = 0; bit < quint32(InlineMapPages) && !m_outside; ++bit)
                if (start + bit >= end && ((quint8(p[m_at + 5 + bit / 8]) >> (bit % 8)) & 1))
                    return pastEnd(start + bit);
            return {};
        }
        for (quint32 slot = 0; slot < quint32(UsageMapRowSize - 1) / 4; ++slot) {
            const quint32 mapPage = u32(p, m_at + 1 + 4 * slot);
            if (mapPage == 0)
                continue;
            if (mapPage >= end)
                return pastEnd(mapPage);
            const QByteArray &mp = m_db.page(mapPage);
            if (quint8(mp[0]) != PageUsageMap)
                return QStringLiteral("Seite %1 ist keine Belegungsseite").arg(mapPage);
            for (quint32 bit = 0; bit < quint32(MapPageBits) && !m_outside; ++bit)
                if (slot * MapPageBits + bit >= end && ((quint8(mp[4 + bit / 8]) >> (bit % 8)) & 1))
                    return pastEnd(slot * MapPageBits + bit);
        }
        return {};
    }

private:
    // Moves an inline window so that it covers every set page and PAGE; a
    // map that is only a hint drops the set pages the new window cannot hold.
    bool shiftWindowFor(quint32 page, bool dropOthers)
    {
        // UINT32_MAX lists every set page, even those past the file's end.
        QList<quint32> pages = setPages(UINT32_MAX);
        if (dropOthers) {
            // A hint map keeps only the set pages inside the window that would start at PAGE
            // rounded down to a multiple of 8.
            const quint32 start = page & ~7u;
            pages.removeIf([&](quint32 p) { return p < start || p >= start + quint32(InlineMapPages); });
        }
        pages.append(page);
        // The window starts on a multiple of 8 so that page numbers fall on whole bytes. For
        // example, pages 13 and 600 give low 8 and high 600; the span of 592 does not fit an
        // inline window of 512 pages, so the answer is false and set() converts the map.
        const quint32 low = *std::min_element(pages.begin(), pages.end()) & ~7u;
        const quint32 high = *std::max_element(pages.begin(), pages.end());
        if (high - low >= quint32(InlineMapPages))
            return false;
        // The start is rewritten and all bits cleared, then every kept page is set again relative
        // to the new start.
        QByteArray &p = m_db.pageForWrite(m_page);
        put32(p, m_at + 1, low);
        for (int i = 0; i < InlineMapPages / 8; ++i)
            p[m_at + 5 + i] = 0;
        // PAGE itself is left unset: the caller's retried set() sees the bit off and sets it.
        for (quint32 owned : pages)
            if (owned != page)
                p[m_at + 5 + int((owned - low) / 8)] =
                    char(quint8(p[m_at + 5 + int((owned - low) / 8)]) | (1 << ((owned - low) % 8)));
        return true;
    }

    // The new page takes the number the file's next page gets. In a free-page map, the bits of
    // this slot for pages after it start as set, since those pages do not exist yet and count as
    // free; for example, slot 0 and number 40 set bits 41 and up. Other maps record their new page
    // as used in the free-page map.
    quint32 newMapPage(quint32 slot)
    {
        const quint32 number = m_db.m_pageCount;
        QByteArray mp(PageSize, '\0');
        mp[0] = char(PageUsageMap);
        mp[1] = 0x01;
        if (m_outside) {
            // free-page map: the pages of this range beyond the file's end
            // (after this map page itself) are free
            for (quint32 bit = 0; bit < quint32(MapPageBits); ++bit)
                if (slot * MapPageBits + bit > number)
                    mp[4 + bit / 8] = char(quint8(mp[4 + bit / 8]) | (1 << (bit % 8)));
        }
        m_db.appendPage(mp);
        if (!m_outside)
            m_db.markPageUsed(number);
        return number;
    }

    // Turns an inline map into a reference map with the same bits.
    void toReferenceMap()
    {
        // The old row is copied first, since the next lines overwrite it in place.
        QByteArray old = m_db.page(m_page).mid(m_at, UsageMapRowSize);
        const quint32 start = u32(old, 1);
        const quint32 pageCountBefore = m_db.m_pageCount;
        QByteArray &p = m_db.pageForWrite(m_page);
        // Type 1 with every slot zero is a reference map that has no pages of bits yet.
        p[m_at] = 0x01;
        for (int i = 1; i < UsageMapRowSize; ++i)
            p[m_at + i] = 0;
        // m_type changes before the set() calls below so that they take the reference branch.
        m_type = 1;
        if (m_outside) {
            // every existing page outside the old window counted as free
            // only because it lay outside; record the file's pages as used
            // first, then copy the window's bits
            for (quint32 page = 0; page < pageCountBefore; ++page)
                set(page, false);
        }
        for (quint32 bit = 0; bit < quint32(InlineMapPages); ++bit) {
            const bool on = (quint8(old[5 + bit / 8]) >> (bit % 8)) & 1;
            const quint32 page = start + bit;
            if (on && (!m_outside || page < pageCountBefore))
                set(page, true);
        }
    }

    JetDatabase &m_db;
    quint32 m_page;
    int m_row;
    bool m_outside;
    bool m_hint; // a table's free-space map: pages it forgets just get no new rows
    // Byte offset of the map's row within m_page.
    int m_at = 0;
    // 0 for an inline window, 1 for a row of pointers to pages of bits; no other value gets past
    // the constructor.
    quint8 m_type = 0;
};

// What openTable reads from a table definition: its page and column layout, the row pointers of
// its owned-pages and free-space maps (offsets 55 and 59), and the two index counts (offsets 47
// and 51), which must both be 0 for writing.
struct JetDatabase::Table
{
    quint32 tdefPage = 0;
    TableLayout layout;
    quint32 ownedMap = 0;
    quint32 freeMap = 0;
    quint32 indexes = 0;
    quint32 realIndexes = 0;
};

// Every check here runs before the first write, and any failure ends in a JetError that names the
// file.
JetDatabase::JetDatabase(const QString &path)
    : m_path(path), m_file(path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // While Access or Jet has the file open, its lock file lies beside it and
    // cannot be removed; a lock file left by a crash can.
    const QString lockFile = info.dir().filePath(info.completeBaseName() + QStringLiteral(".ldb"));
    // An .ldb file with the same base name that can be removed is treated as stale; one that
    // cannot be removed stops the opening.
    if (QFileInfo::exists(lockFile) && !QFile::remove(lockFile))
        throw JetError(JetError::Io, QStringLiteral("%1 ist in Access geöffnet; bitte Access schließen").arg(name));
    // Opened read-only; changes leave only through commitTo, which writes a new file.
    if (!m_file.open(QIODevice::ReadOnly))
        throw JetError(JetError::Io, QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2")
                                         .arg(name, FileErrorText(m_file)));
    const qint64 size = m_file.size();
    const QByteArray head = m_file.read(PageSize);
    // Page 0 must be whole, start with Magic, and hold 0x01 at offset 0x14; otherwise the file is
    // refused as NotJet4.
    if (head.size() != PageSize || !head.startsWith(QByteArray(Magic, int(sizeof Magic) - 1)) || head[0x14] != 0x01)
        throw JetError(JetError::NotJet4, QStringLiteral("%1 ist keine Access-2000-Datenbank (Jet 4)").arg(name));
    const auto damaged = [&](const QString &what) {
        return JetError(JetError::Corrupt,
                        QStringLiteral("%1 ist beschädigt (%2) und wird nicht beschrieben").arg(name, what));
    };
    // At least three whole pages are needed: the header page, the free-page map row on page 1, and
    // the catalog on page 2.
    if (size < 3 * PageSize || size % PageSize != 0)
        throw damaged(QStringLiteral("die Dateilänge ist kein Vielfaches der Seitengröße"));
    const QByteArray mask = headerMask();
    QByteArray key(4, '\0');
    for (int i = 0; i < 4; ++i)
        key[i] = char(head[0x3E + i] ^ mask[0x3E - HeaderMaskStart + i]);
    if (u32(key, 0) != 0)
        throw JetError(JetError::Unsupported, QStringLiteral("%1 ist verschlüsselt").arg(name));
    // m_storedPages is the number of pages on disk; pages past it exist only in the cache until
    // commitTo writes them.
    m_pageCount = quint32(size / PageSize);
    m_storedPages = m_pageCount;
    // The header page already read is cached so that page(0) does not read it again.
    m_pages.insert(0, head);
    const QByteArray &catalogPage = page(CatalogPage);
    if (quint8(catalogPage[0]) != PageTableDef)
        throw JetError(JetError::NotJet4, QStringLiteral("%1 ist keine Access-2000-Datenbank (Jet 4)").arg(name));
    try {
        // The free-page map is row 0 of page 1; pages outside it count as free.
        m_freePages = std::make_unique<UsageMap>(*this, rowPointer(1, 0), true);
        checkIntact();
    } catch (const JetError &error) {
        if (error.kind() != JetError::Corrupt)
            throw;
        throw damaged(error.message());
    }
}

// Refuses a file whose page maps name pages beyond its end or whose tables
// hold another number of rows than their definitions say: such a file was
// left half-written by some program, and writing into it would hide that.
void JetDatabase::checkIntact()
{
    if (const QString damage = m_freePages->damage(); !damage.isEmpty())
        throw JetError(JetError::Corrupt, damage);
    // The catalog's own maps are checked too, but its row count is skipped below.
    QList<quint32> tables{CatalogPage};
    for (const CatalogEntry &e : catalog()) {
        if (e.page >= m_pageCount || quint8(page(e.page)[0]) != PageTableDef)
            throw JetError(JetError::Corrupt, QStringLiteral("die Definition der Tabelle %1 fehlt").arg(e.name));
        tables.append(e.page);
    }
    for (quint32 tdef : tables) {
        const QByteArray def = page(tdef);
        auto owned = openMap(u32(def, 55), false);
        // Both maps of each table, owned pages (offset 55) and free space (offset 59), must pass
        // damage().
        for (const quint32 pointer : {u32(def, 55), u32(def, 59)})
            if (const QString damage = openMap(pointer, false)->damage(); !damage.isEmpty())
                throw JetError(JetError::Corrupt, damage);
        if (tdef == CatalogPage)
            continue;
        // live rows: slots neither deleted nor the far end of a moved row
        qint64 live = 0;
        QSet<quint32> rowsSeen;
        QSet<quint32> movedTo;
        for (quint32 p : owned->setPages(m_pageCount)) {
            const QByteArray &dp = page(p);
            if (quint8(dp[0]) != PageData || u32(dp, 4) != tdef)
                continue;
            const int rows = u16(dp, 12);
            // The bound keeps slot reads inside the page even when the row count at offset 12 is
            // too large.
            for (int r = 0; r < rows && DataHeaderSize + 2 * r + 2 <= PageSize; ++r) {
                const quint16 slot = u16(dp, DataHeaderSize + 2 * r);
                if (slot & RowDeleted)
                    continue;
                // A lookup slot marks a moved row; its first 4 bytes point to where the row now
                // is. That target slot is also counted when its own page is scanned.
                if (slot & RowLookup) {
                    const int at = slot & RowOffsetMask;
                    if (at + 4 <= PageSize)
                        movedTo.insert(u32(dp, at));
                }
                // Same packing as a row pointer: page << 8 | row.
                rowsSeen.insert(p << 8 | quint32(r));
                ++live;
            }
        }
        // Each moved row is counted twice, at its old slot and at its target, so it is subtracted
        // once. For example, page 5 row 0 pointing to page 7 row 2 gives live 2 and then 1.
        // Targets not seen among the owned pages are not subtracted.
        for (quint32 target : std::as_const(movedTo))
            if (rowsSeen.contains(target))
                --live;
        // The row count the definition states sits at offset 16.
        const quint32 stated = u32(def, 16);
        if (live != qint64(stated)) {
            QString table;
            for (const CatalogEntry &e : catalog())
                if (e.page == tdef)
                    table = e.name;
            throw JetError(JetError::Corrupt, QStringLiteral("die Tabelle %1 nennt %2 Zeilen, enthält aber %3")
                                                  .arg(table)
                                                  .arg(stated)
                                                  .arg(live));
        }
    }
}

JetDatabase::~JetDatabase() = default;

// The reference points into the page cache. Appended pages are always cached, so only a number at
// or past m_pageCount that is not in the cache is refused. A short read is an Io error.
QByteArray &JetDatabase::page(quint32 number)
{
    auto it = m_pages.find(number);
    if (it != m_pages.end())
        return *it;
    if (number >= m_pageCount)
        throw JetError(JetError::Corrupt, QStringLiteral("Seite %1 liegt hinter dem Dateiende").arg(number));
    QByteArray data;
    if (m_file.seek(qint64(number) * PageSize))
        data = m_file.read(PageSize);
    if (data.size() != PageSize)
        throw JetError(JetError::Io, QStringLiteral("Seite %1 von %2 ist nicht lesbar: %3")
                                         .arg(number)
                                         .arg(QFileInfo(m_path).fileName(), FileErrorText(m_file)));
    return *m_pages.insert(number, data);
}

// Pages fetched through here are written from the cache by commitTo; a change made through page()
// alone would not be written.
QByteArray &JetDatabase::pageForWrite(quint32 number)
{
    QByteArray &p = page(number);
    m_dirty.insert(number);
    return p;
}

// The page is numbered at the current end, cached and dirty. It is not yet recorded as used in the
// free-page map; callers do that.
quint32 JetDatabase::appendPage(const QByteArray &content)
{
    const quint32 number = m_pageCount++;
    m_pages.insert(number, content);
    m_dirty.insert(number);
    return number;
}

// In the free-page map a cleared bit means the page is in use.
void JetDatabase::markPageUsed(quint32 number)
{
    m_freePages->set(number, false);
}

// Returns an empty array for a page that is not a data page, a row past the count, a deleted slot,
// or bounds that do not fit. A lookup slot is followed to its target, with DEPTH counting the
// hops; past 3 hops the result is empty.
QByteArray JetDatabase::rowBytes(quint32 pageNumber, int row, int depth)
{
    const QByteArray &p = page(pageNumber);
    const int rows = u16(p, 12);
    if (quint8(p[0]) != PageData || row >= rows || depth > 3)
        return {};
    const quint16 slot = u16(p, DataHeaderSize + 2 * row);
    if (slot & RowDeleted)
        return {};
    const int start = slot & RowOffsetMask;
    const int end = row == 0 ? PageSize : (u16(p, DataHeaderSize + 2 * (row - 1)) & RowOffsetMask);
    // A row may not start inside the slot table, which ends at DataHeaderSize + 2 * rows.
    if (start < DataHeaderSize + 2 * rows || end > PageSize || end < start)
        return {};
    if (slot & RowLookup) {
        if (end - start < 4)
            return {};
        const quint32 pointer = u32(p, start);
        return rowBytes(pointer >> 8, int(pointer & 0xFF), depth + 1);
    }
    return p.mid(start, end - start);
}

namespace {

// Column entries of 25 bytes follow 63 bytes of header and 12 bytes per real index; after them
// come the names, each prefixed with its byte length. For example, 1 real index and 3 columns put
// the entries at 75 to 149 and the names from 150. DEF must already include every continuation
// page.
TableLayout parseLayout(const QByteArray &def, quint32 *realIndexes)
{
    TableLayout layout;
    layout.maxColumns = u16(def, 41);
    layout.varColumns = u16(def, 43);
    const int columns = u16(def, 45);
    *realIndexes = u32(def, 51);
    int at = 63 + 12 * int(*realIndexes);
    if (at + 25 * columns > def.size())
        throw JetError(JetError::Corrupt, QStringLiteral("Tabellendefinition beschädigt"));
    for (int i = 0; i < columns; ++i, at += 25) {
        Column c;
        c.type = quint8(def[at]);
        c.number = u16(def, at + 5);
        c.varIndex = u16(def, at + 7);
        c.number2 = u16(def, at + 9);
        c.flags = quint8(def[at + 15]);
        c.extraFlags = quint8(def[at + 16]);
        c.fixedOffset = u16(def, at + 21);
        c.length = u16(def, at + 23);
        layout.columns.append(c);
    }
    for (Column &c : layout.columns) {
        if (at + 2 > def.size())
            throw JetError(JetError::Corrupt, QStringLiteral("Tabellendefinition beschädigt"));
        const int len = u16(def, at);
        c.name = decodeText(def.mid(at + 2, len));
        at += 2 + len;
    }
    return layout;
}

// The column types appendRows accepts for text input; any other type is refused before any row is
// written.
bool convertibleFromText(quint8 type)
{
    switch (type) {
    case TypeText:
    case TypeByte:
    case TypeInt:
    case TypeLong:
    case TypeFloat:
    case TypeDouble:
    case TypeDateTime:
        return true;
    default:
        return false;
    }
}

// A text value for a column of another type, converted as the database
// engine converts a text literal; an empty text becomes NULL.
QVariant valueFromText(const Column &c, const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return {};
    switch (c.type) {
    case TypeByte:
    case TypeInt:
    case TypeLong: {
        const qint64 v = t.toLongLong(ok);
        // Each integer type has its own range; for example, "300" parses but fails for a byte
        // column, whose range is 0 to 255.
        const qint64 low = c.type == TypeByte ? 0 : c.type == TypeInt ? -32768 : qint64(INT32_MIN);
        const qint64 high = c.type == TypeByte ? 255 : c.type == TypeInt ? 32767 : qint64(INT32_MAX);
        *ok = *ok && v >= low && v <= high;
        return v;
    }
    case TypeFloat:
    case TypeDouble: {
        QString n = t;
        // A decimal comma is accepted: "3,5" becomes 3.5.
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        return n.toDouble(ok);
    }
    case TypeDateTime: {
        // The formats are tried in order, and the first that parses wins; text matching none of
        // them fails.
        for (const QString &format : {QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy HH:mm"),
                                      QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy")}) {
            const QDateTime when = QDateTime::fromString(t, format);
            if (when.isValid())
                return jetDate(when);
        }
        *ok = false;
        return {};
    }
    default:
        *ok = false;
        return {};
    }
}

} // namespace

// If several catalog names match without regard to case, the last one listed wins.
JetDatabase::Table JetDatabase::openTable(const QString &name, bool forWriting)
{
    quint32 tdefPage = 0;
    for (const CatalogEntry &e : catalog())
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            tdefPage = e.page;
    const QString file = QFileInfo(m_path).fileName();
    if (tdefPage == 0 || tdefPage >= m_pageCount || quint8(page(tdefPage)[0]) != PageTableDef)
        throw JetError(JetError::NoTable, QStringLiteral("%1 enthält keine Tabelle %2").arg(file, name));
    QByteArray def = page(tdefPage);
    // A long definition continues on further pages linked through offset 4. The bytes after each
    // continuation page's 8-byte header are appended, for at most 16 hops, and each linked page
    // must be a definition page.
    for (quint32 next = u32(def, 4), hops = 0; next != 0 && hops < 16; next = u32(page(next), 4), ++hops) {
        if (next >= m_pageCount || quint8(page(next)[0]) != PageTableDef)
            throw JetError(JetError::Corrupt, QStringLiteral("Tabellendefinition beschädigt"));
        def.append(page(next).mid(8));
    }
    Table t;
    t.tdefPage = tdefPage;
    t.layout = parseLayout(def, &t.realIndexes);
    t.indexes = u32(def, 47);
    t.ownedMap = u32(def, 55);
    t.freeMap = u32(def, 59);
    // Writing is refused for indexed tables and for any long-value, auto-number, or
    // higher-than-TypeNumeric column, even one the caller does not write.
    if (forWriting) {
        if (t.indexes != 0 || t.realIndexes != 0)
            throw JetError(JetError::Unsupported,
                           QStringLiteral("Die Tabelle %1 in %2 hat einen Index").arg(name, file));
        for (const Column &c : t.layout.columns)
            if (c.isLongValue() || c.type > TypeNumeric || (c.flags & (FlagAutoLong | FlagAutoGuid)))
                throw JetError(JetError::Unsupported,
                               QStringLiteral("Die Spalte %1 der Tabelle %2 in %3 kann nicht beschrieben werden")
                                   .arg(c.name, name, file));
    }
    return t;
}

std::unique_ptr<UsageMap> JetDatabase::openMap(quint32 pointer, bool outsideIsSet)
{
    return std::make_unique<UsageMap>(*this, pointer, outsideIsSet);
}

// Columns are looked up by name in the catalog's own layout. Only rows of data pages that the
// catalog owns are read; each kept row gives its name and, from the low 24 bits of Id, its
// definition page.
QList<JetDatabase::CatalogEntry> JetDatabase::catalog()
{
    const QByteArray def = page(CatalogPage);
    quint32 realIndexes = 0;
    const TableLayout layout = parseLayout(def, &realIndexes);
    const int id = layout.columnIndex(QStringLiteral("Id"));
    const int parent = layout.columnIndex(QStringLiteral("ParentId"));
    const int nameCol = layout.columnIndex(QStringLiteral("Name"));
    const int type = layout.columnIndex(QStringLiteral("Type"));
    const int flags = layout.columnIndex(QStringLiteral("Flags"));
    if (id < 0 || parent < 0 || nameCol < 0 || type < 0 || flags < 0)
        throw JetError(JetError::NotJet4, QStringLiteral("%1 hat keinen Jet-Katalog").arg(QFileInfo(m_path).fileName()));
    QList<CatalogEntry> out;
    auto owned = openMap(u32(def, 55), false);
    for (quint32 p : owned->setPages(m_pageCount)) {
        const QByteArray &dp = page(p);
        if (quint8(dp[0]) != PageData || u32(dp, 4) != CatalogPage)
            continue;
        const int rows = u16(dp, 12);
        for (int r = 0; r < rows; ++r) {
            const QByteArray row = rowBytes(p, r);
            if (row.isEmpty())
                continue;
            const QList<QVariant> v = decodeRow(layout, row);
            if (v[type].toLongLong() != 1 || v[parent].toLongLong() != TablesContainer
                || (v[flags].toLongLong() & SystemObjectFlags))
                continue;
            out.append({v[nameCol].toString(), quint32(v[id].toLongLong() & 0x00FFFFFF)});
        }
    }
    return out;
}

QStringList JetDatabase::tableNames()
{
    QStringList names;
    for (const CatalogEntry &e : catalog())
        names.append(e.name);
    return names;
}

bool JetDatabase::hasTable(const QString &name)
{
    return tableNames().contains(name, Qt::CaseInsensitive);
}

// The count stored in the definition, not a count of rows.
quint32 JetDatabase::rowCount(const QString &table)
{
    return u32(page(openTable(table, false).tdefPage), 16);
}

// COLUMNS names the target columns, and each row's cell k goes to COLUMNS[k]. Columns not named
// stay NULL in every row. The changes stay in the cache until commit.
void JetDatabase::appendRows(const QString &table, const QStringList &columns, const QList<QStringList> &rows)
{
    Table t = openTable(table, true);
    QList<int> targets;
    for (const QString &name : columns) {
        const int i = t.layout.columnIndex(name);
        if (i < 0)
            throw JetError(JetError::NoTable, QStringLiteral("Der Tabelle %1 in %2 fehlt die Spalte %3")
                                                  .arg(table, QFileInfo(m_path).fileName(), name));
        if (!convertibleFromText(t.layout.columns[i].type))
            throw JetError(JetError::Unsupported,
                           QStringLiteral("Die Spalte %1 der Tabelle %2 hat einen Datentyp, der nicht "
                                          "beschrieben werden kann")
                               .arg(name, table));
        targets.append(i);
    }
    auto owned = openMap(t.ownedMap, false);
    auto freeSpace = std::make_unique<UsageMap>(*this, t.freeMap, false, true);
    // Pages that receive rows must be set in the free-space map, owned by the table, and data
    // pages of this table's definition.
    QList<quint32> candidates;
    for (quint32 p : freeSpace->setPages(m_pageCount)) {
        const QByteArray &dp = page(p);
        if (owned->test(p) && quint8(dp[0]) == PageData && u32(dp, 4) == t.tdefPage)
            candidates.append(p);
    }

    // current 0 means no page is open yet; page 0 is the header, never a data page.
    quint32 current = 0;
    int lowest = 0, count = 0;
    auto openPage = [&](quint32 p) {
        const QByteArray &dp = page(p);
        current = p;
        count = u16(dp, 12);
        // lowest becomes the start of the row area, the smallest row offset; it is PageSize on a
        // page without rows.
        lowest = PageSize;
        for (int r = 0; r < count; ++r)
            lowest = std::min(lowest, u16(dp, DataHeaderSize + 2 * r) & RowOffsetMask);
    };
    auto nextPage = [&]() {
        if (!candidates.isEmpty()) {
            openPage(candidates.takeFirst());
            return;
        }
        // A fresh page is recorded as used, owned, and having free space, so later runs can fill
        // it further.
        const quint32 p = appendPage(emptyDataPage(t.tdefPage));
        markPageUsed(p);
        owned->set(p, true);
        freeSpace->set(p, true);
        openPage(p);
    };

    // The list is reused for every row; only the target positions are overwritten each time.
    QList<QVariant> values(t.layout.columns.size());
    for (const QStringList &r : rows) {
        for (int k = 0; k < targets.size(); ++k) {
            const Column &c = t.layout.columns[targets[k]];
            // A row with fewer cells gets an empty text for the missing ones, which becomes NULL
            // for columns that are not text.
            const QString text = r.value(k);
            if (c.type == TypeText) {
                // The text length is in bytes at two per character; for example, a length of 100
                // allows 50 characters.
                if (text.size() > c.length / 2)
                    throw JetError(JetError::Unsupported,
                                   QStringLiteral("Der Wert \"%1\" ist zu lang für die Spalte %2 (höchstens %3 Zeichen)")
                                       .arg(text, c.name)
                                       .arg(c.length / 2));
                values[targets[k]] = text;
                continue;
            }
            bool ok = false;
            values[targets[k]] = valueFromText(c, text, &ok);
            if (!ok)
                throw JetError(JetError::Unsupported,
                               QStringLiteral("Der Wert \"%1\" passt nicht zum Datentyp der Spalte %2")
                                   .arg(text, c.name));
        }
        const QByteArray row = encodeRow(t.layout, values);
        if (row.size() > MaxRowSize)
            throw JetError(JetError::Unsupported, QStringLiteral("Datensatz zu lang"));
        if (current == 0)
            nextPage();
        // The row and its 2-byte slot must fit between the end of the slot table and the row area.
        // A page that is full or already holds MaxRowsPerPage rows leaves the free-space map, and
        // the next page is opened.
        while (lowest - (DataHeaderSize + 2 * count) < row.size() + 2 || count >= MaxRowsPerPage) {
            freeSpace->set(current, false);
            nextPage();
        }
        QByteArray &dp = pageForWrite(current);
        // The row goes just below the lowest row, and its slot is appended. The row count (offset
        // 12) and the free space (offset 2) are rewritten to match.
        lowest -= row.size();
        dp.replace(lowest, row.size(), row);
        put16(dp, DataHeaderSize + 2 * count, quint16(lowest));
        ++count;
        put16(dp, 12, quint16(count));
        put16(dp, 2, quint16(lowest - (DataHeaderSize + 2 * count)));
    }
    // The stated count grows by the number of rows given; this is the count that checkIntact
    // compares with the live rows.
    QByteArray &def = pageForWrite(t.tdefPage);
    put32(def, 16, u32(def, 16) + quint32(rows.size()));
}

void JetDatabase::deleteAllRows(const QString &table)
{
    Table t = openTable(table, true);
    auto owned = openMap(t.ownedMap, false);
    auto freeSpace = std::make_unique<UsageMap>(*this, t.freeMap, false, true);
    const QList<quint32> pages = owned->setPages(m_pageCount);
    // the free-space map holds one window of pages: the lowest emptied
    // pages take the next rows
    const quint32 windowEnd = pages.isEmpty() ? 0 : (pages.first() & ~7u) + quint32(InlineMapPages);
    for (quint32 p : pages) {
        const QByteArray &dp = page(p);
        if (quint8(dp[0]) != PageData || u32(dp, 4) != t.tdefPage)
            continue;
        // An emptied page keeps one deleted slot of no length, marked the
        // way Jet marks such slots (0xD000); readers expect a data page to
        // hold at least one slot.
        QByteArray emptied = emptyDataPage(t.tdefPage);
        put16(emptied, 12, 1);
        // The slot offset PageSize makes the row zero bytes long, since row 0 ends at the page
        // end.
        put16(emptied, DataHeaderSize, RowDeleted | RowLookup | PageSize);
        put16(emptied, 2, PageSize - DataHeaderSize - 2);
        // The whole page is replaced, so every row on it, moved rows included, is gone.
        pageForWrite(p) = emptied;
        if (p < windowEnd)
            freeSpace->set(p, true);
    }
    put32(pageForWrite(t.tdefPage), 16, 0);
}

void JetDatabase::commit()
{
    commitTo(m_path);
}

// QSaveFile writes to a temporary file and replaces TARGET only on commit(), so a failure before
// that leaves TARGET as it was.
void JetDatabase::commitTo(const QString &target)
{
    const QString name = QFileInfo(target).fileName();
    // the cause is read right after the failed call, before anything else
    const auto writeFailed = [&](const QFileDevice &device) {
        return JetError(JetError::Io,
                        QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(name, FileErrorText(device)));
    };
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw writeFailed(out);
    // the unchanged pages come from the file as it was read, a run at a time
    constexpr quint32 PagesPerWrite = 256;
    // Each run holds up to 256 pages: stored pages are read from the file as read, the run is
    // extended for appended pages, and dirty pages are laid over it from the cache.
    for (quint32 first = 0; first < m_pageCount; first += PagesPerWrite) {
        const quint32 end = std::min(m_pageCount, first + PagesPerWrite);
        QByteArray run;
        if (first < m_storedPages) {
            const quint32 stored = std::min(end, m_storedPages);
            if (!m_file.seek(qint64(first) * PageSize))
                throw JetError(JetError::Io, QStringLiteral("%1 kann nicht gelesen werden: %2")
                                                 .arg(QFileInfo(m_path).fileName(), FileErrorText(m_file)));
            run = m_file.read(qint64(stored - first) * PageSize);
            if (run.size() != qint64(stored - first) * PageSize)
                throw JetError(JetError::Io, QStringLiteral("%1 kann nicht gelesen werden: %2")
                                                 .arg(QFileInfo(m_path).fileName(), FileErrorText(m_file)));
        }
        // Every appended page is dirty, so each byte added here is overwritten by its cached page.
        run.resize(qint64(end - first) * PageSize);
        for (quint32 p = first; p < end; ++p)
            if (m_dirty.contains(p))
                run.replace(qint64(p - first) * PageSize, PageSize, m_pages.value(p));
        if (out.write(run) != run.size())
            throw writeFailed(out);
    }
    if (!out.commit())
        throw writeFailed(out);

    // from here on the written file is the one read
    m_path = target;
    m_file.close();
    m_file.setFileName(target);
    if (!m_file.open(QIODevice::ReadOnly))
        throw JetError(JetError::Io, QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2")
                                         .arg(name, FileErrorText(m_file)));
    m_storedPages = m_pageCount;
    m_dirty.clear();
}

} // namespace jet
